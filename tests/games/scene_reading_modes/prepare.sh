# The game is a Shift_JIS one (no CHARSET): its script is kept here in UTF-8
# and converted.
set -eu
iconv -f UTF-8 -t CP932 main.iet >main.sjis && mv main.sjis main.iet
