# The picture the game shows.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from png_data import write
write("box.png", 40, 30, 2, lambda x, y: (0, 160, 80))
PY
