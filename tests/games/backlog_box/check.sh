# The back-log's page shows in its own box and colour: yellow text in the
# lower half, from x 300 and y 300; nothing yellow in the story's window.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from captures import Capture
shot = Capture("save/backlog.png")
def yellow(p): return p[0] > 180 and p[1] > 180 and p[2] < 90
spots = [(x, y) for x, y, p in shot.pixels() if yellow(p)]
assert len(spots) > 100, "the back-log shows no yellow text (%d pixels)" % len(spots)
left, top = min(x for x, _ in spots), min(y for _, y in spots)
assert 300 <= left <= 310 and 300 <= top <= 320, "the back-log's text starts at %d, %d, not at 300, 300" % (left, top)
PY
