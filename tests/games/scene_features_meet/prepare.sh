# The game is a Shift_JIS one (no CHARSET): its script is kept here in UTF-8
# and converted; the pictures, and the demo's short film.
set -eu
iconv -f UTF-8 -t CP932 main.iet >main.sjis && mv main.sjis main.iet
PYTHONPATH="$1" python3 "$1/scene_pictures.py"
cp "$1/../../demo/film.ogv" film.ogv
