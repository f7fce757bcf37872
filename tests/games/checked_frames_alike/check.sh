# The box where it was put, and after the move nothing of it at its old place.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from captures import Capture, near
first, moved = Capture("save/first.png"), Capture("save/moved.png")
RED, BLACK = (255, 0, 0), (0, 0, 0)
assert near(first.pixel(15, 15), RED, 1) and near(first.pixel(105, 15), BLACK, 1), "the box is not at (10, 10)"
assert near(moved.pixel(105, 15), RED, 1), "the box did not move"
assert moved.count(lambda p: near(p, RED, 3)) == 400, "more or less than the box is red after the move"
PY
