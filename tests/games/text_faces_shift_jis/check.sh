# The same places as in the UTF-8 game.
set -eu
sh "$1/text_faces/check.sh" "$1"
