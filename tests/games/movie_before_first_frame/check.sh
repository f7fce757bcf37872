# Every pixel under the movie shows the ground.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from captures import Capture
shot = Capture("save/movie.png")
for y in range(16, 80):
    for x in range(48, 112):
        got = shot.pixel(x, y)
        assert got == (40, 80, 160), "(%d, %d) shows %s, not the ground" % (x, y, got)
PY
