# The scene at rest is the translucent background alone, over black, in
# every pixel: no trace of the box where it stood.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from captures import Capture, near
shot = Capture("save/rest.png")
around = (60 * 100 // 255, 90 * 100 // 255, 186 * 100 // 255)
stray = [(x, y, p) for x, y, p in shot.pixels() if not near(p, around, 1)]
assert not stray, "%d pixels differ from %s, e.g. %s" % (len(stray), around, stray[:3])
PY
