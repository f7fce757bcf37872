# A ground of one colour, a red picture of the movie's size, and a Theora
# movie of 64 x 64 with its headers and no frame, made here.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from png_data import write
write("ground.png", 160, 96, 2, lambda x, y: (40, 80, 160))
write("red.png", 64, 64, 2, lambda x, y: (230, 20, 20))
PY
"$VELMORA_THEORA_FILE" empty.ogv 0 30 64 64
