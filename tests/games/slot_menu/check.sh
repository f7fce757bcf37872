# The load menu shows slot 2's picture, the green room made small, and a
# grey box for the slots never saved; the picture was written 160 x 120.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from captures import Capture, near
menu = Capture("save/menu.png")
for slot, colour in ((1, (96, 96, 96)), (2, (48, 160, 48)), (3, (96, 96, 96))):
    pixel = menu.pixel(60, slot * 140 - 100 + 10)
    assert near(pixel, colour, 8), "slot %d shows %s, not %s" % (slot, pixel, colour)
thumbnail = Capture("save/slot2.png")
assert (thumbnail.width, thumbnail.height) == (160, 120), "the slot's picture is %dx%d" % (thumbnail.width, thumbnail.height)
PY
