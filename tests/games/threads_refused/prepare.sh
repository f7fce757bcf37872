# The movies and the picture, all fine: only the threads to play and load
# them are refused.
set -eu
"$VELMORA_THEORA_FILE" layer.ogv 30 30
"$VELMORA_MOVIE_FILE" window.avi 10 30
PYTHONPATH="$1" python3 - <<'PY'
from png_data import write
write("box.png", 20, 20, 2, lambda x, y: (255, 0, 0))
PY
