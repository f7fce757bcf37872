#!/bin/sh
# Writes UTF-8 script text as a Shift_JIS game's script (code page 932):
#   to_shift_jis.sh SOURCE TARGET
set -eu
python3 -c 'import sys; open(sys.argv[2], "wb").write(open(sys.argv[1], encoding="utf-8").read().encode("cp932"))' "$1" "$2"
