# The pictures: a flat background and a small box.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from png_data import write
write("bg.png", 160, 100, 2, lambda x, y: (30, 60, 90))
write("box.png", 20, 20, 2, lambda x, y: (240, 240, 40))
PY
