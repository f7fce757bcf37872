# The character shows in the first shot, steps aside while the window is
# hidden and while the back-log is open, and comes back each time.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from captures import Capture, near
HANA, BACKGROUND = (230, 150, 170), (40, 60, 90)
for name, there in (("shown", True), ("hidden", False), ("back", True), ("backlog", False), ("closed", True)):
    pixel = Capture("save/%s.png" % name).pixel(160, 120)
    assert near(pixel, HANA if there else BACKGROUND, 2), "%s: the character shows %s" % (name, pixel)
PY
