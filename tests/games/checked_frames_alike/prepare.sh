# The picture: a red box.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from png_data import write
write("box.png", 20, 20, 2, lambda x, y: (255, 0, 0))
PY
