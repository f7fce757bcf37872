# The music and a picture of a million pixels.
set -eu
sh "$1/write_wave.sh" tone.wav 441
PYTHONPATH="$1" python3 - <<'PY'
from png_data import write
write("big.png", 1024, 1024, 2, lambda x, y: (x & 255, y & 255, 90))
PY
