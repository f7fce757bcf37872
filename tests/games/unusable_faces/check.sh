# Five lines of text, one under the other, each some 60 pixels wide.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from captures import Capture
shot = Capture("save/faces.png")
def inked(p): return sum(abs(a - b) for a, b in zip(p[:3], (32, 32, 64))) > 120
for number, top in enumerate(range(8, 8 + 5 * 24, 24)):
    xs = [x for x, _, p in shot.pixels((0, top, 320, top + 24)) if inked(p)]
    assert xs and max(xs) - min(xs) > 40, "line %d shows no text (ink at %s)" % (number + 1, xs[:5])
PY
