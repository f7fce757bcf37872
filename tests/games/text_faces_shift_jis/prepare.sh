# The scene of text_faces, in a Shift_JIS game.
set -eu
sh "$1/to_shift_jis.sh" "$1/text_faces/main.iet" main.iet
