# The flat colours of the scaled scene, each inside its area, to the level.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from captures import Capture
shot = Capture("save/full.png")
glass = tuple((box * 128 + bg * 127 + 127) // 255 for box, bg in zip((200, 50, 20), (32, 48, 64)))
for x, y, colour in ((10, 10, (32, 48, 64)), (60, 45, (200, 50, 20)), (120, 70, glass)):
    got = shot.pixel(x, y)
    assert all(abs(a - b) <= 1 for a, b in zip(got, colour)), "(%d, %d) shows %s, not %s" % (x, y, got, colour)
PY
