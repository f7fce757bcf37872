# The pictures: a flat background and a flat box.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from png_data import write
write("bg.png", 160, 100, 2, lambda x, y: (32, 48, 64))
write("box.png", 40, 30, 2, lambda x, y: (200, 50, 20))
PY
