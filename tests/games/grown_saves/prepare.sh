# The picture that play edits, 1920 x 1080, and the 32 x 32 one stamped on it.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from png_data import write
write("full.png", 1920, 1080, 2, lambda x, y: (x & 255, y & 255, 90))
write("stamp.png", 32, 32, 6, lambda x, y: (255, 0, 0, 128))
PY
