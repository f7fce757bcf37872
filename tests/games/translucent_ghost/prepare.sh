# The pictures: a flat background and a white box.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from png_data import write
write("bg.png", 160, 100, 2, lambda x, y: (60, 90, 186))
write("box.png", 40, 40, 2, lambda x, y: (255, 255, 255))
PY
