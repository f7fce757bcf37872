# The script is kept here in UTF-8 and becomes the Shift_JIS game's.
set -eu
sh "$1/to_shift_jis.sh" main.txt main.iet
