# The game is a Shift_JIS one (no CHARSET): its script is kept here in UTF-8
# and converted; the pictures and a looping tone for the music.
set -eu
iconv -f UTF-8 -t CP932 main.iet >main.sjis && mv main.sjis main.iet
PYTHONPATH="$1" python3 "$1/scene_pictures.py"
sh "$1/write_wave.sh" tone.wav 441
