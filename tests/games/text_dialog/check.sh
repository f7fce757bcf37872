# The panel's caption (white on the caption bar) and its edit text (black on
# white) on both renderers: text is there, and it is not one shape repeated,
# as a row of missing-glyph boxes would be.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from png_data import rows

def strip(pixels, n, top, bottom, left, right, ink):
    """The ink of a band as rows of booleans, cut to the columns that hold ink."""
    band = [[ink(pixels[y][x * n:x * n + 3]) for x in range(left, right)] for y in range(top, bottom)]
    columns = [x for x in range(right - left) if any(row[x] for row in band)]
    assert columns, "no text in rows %d..%d" % (top, bottom)
    return [row[columns[0]:columns[-1] + 1] for row in band]

def repeated(band):
    """Whether some shift of 6 to 40 columns lays the ink on itself: one shape
    again and again. The last columns may hold the caret: they do not count."""
    width = len(band[0]) - 3
    for shift in range(6, min(40, width - 6)):
        inked = sum(row[x] for row in band for x in range(width - shift))
        differ = sum(row[x] != row[x + shift] for row in band for x in range(width - shift))
        if inked and differ * 20 < inked:
            return True
    return False

for renderer in ("gpu", "software"):
    width, height, n, pixels = rows("save/dialog_%s.png" % renderer)
    assert (width, height) == (320, 240)
    # The 240 x 80 panel in the middle, its 24-pixel caption bar above it.
    caption = strip(pixels, n, 57, 79, 42, 278, lambda p: min(p) > 200)
    edit = strip(pixels, n, 91, 109, 51, 269, lambda p: max(p) < 100)
    for name, band, characters in (("caption", caption, 5), ("edit text", edit, 3)):
        assert not repeated(band), "%s on %s: one shape repeated (missing glyphs)" % (name, renderer)
        assert len(band[0]) > characters * 12, "%s on %s: too narrow for %d characters" % (name, renderer, characters)
PY
