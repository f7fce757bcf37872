# What the capture shows over each picture's halves (columns 4 and 27 of 32,
# row 8 of 16), and the pattern whole, to the bit.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from captures import Capture
shot = Capture("save/forms.png")
ground, orange, green = (40, 80, 160), (225, 59, 3), (16, 200, 90)
grey = lambda v: (v, v, v)
# (left, top, left half, right half, tolerance: JPEG and Theora are lossy)
for left, top, first, second, tolerance in (
        (8, 8, grey(127), grey(30), 1), (48, 8, grey(200), grey(60), 1), (88, 8, grey(127), grey(30), 2),
        (120, 8, ground, orange, 1), (8, 40, ground, green, 1), (48, 40, ground, green, 3)):
    for x, colour in ((4, first), (27, second)):
        got = shot.pixel(left + x, top + 8)
        assert all(abs(a - b) <= tolerance for a, b in zip(got, colour)), \
            "(%d, %d) shows %s, not %s" % (left + x, top + 8, got, colour)
for y in range(16):
    for x in range(32):
        colour = (255, 255, 255) if (x + y) % 5 == 0 else (225, 59, 3) if x % 3 == 0 else (32, 16, 16)
        got = shot.pixel(88 + x, 40 + y)
        assert got == colour, "the pattern's (%d, %d) shows %s, not %s" % (x, y, got, colour)
PY
