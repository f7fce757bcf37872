# The box is gone from the screen at the click wait.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from captures import Capture, near
shot = Capture("save/gone.png")
assert near(shot.pixel(10, 10), (30, 60, 90), 1), "the box still shows: %s" % (shot.pixel(10, 10),)
PY
