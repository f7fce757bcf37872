# The pictures: a flat background and a character of one colour; the camera.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from png_data import write
write("bg.png", 320, 240, 2, lambda x, y: (40, 60, 90))
write("hana.png", 80, 120, 2, lambda x, y: (230, 150, 170))
PY
cp "$1/player_camera.lua" camera.lua
