# Each sound, from where its start is first heard whole, plays sample for
# sample as its file loops, for long enough to have looped at every half.
set -eu
python3 check.py
