# Where the text shows, on both renderers: the bands of rows that hold text
# pixels, each with its first and last column. Shared with text_faces_shift_jis.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from png_data import rows

def bands(name):
    """(top, bottom, left, right) of each run of rows with text pixels (far from the background)."""
    width, height, n, pixels = rows(name)
    inked = [[x for x in range(width) if sum(abs(a - b) for a, b in zip(pixels[y][x * n:x * n + 3], (32, 32, 64))) > 120]
             for y in range(height)]
    found = []
    for y, xs in enumerate(inked):
        if not xs:
            continue
        if found and y - found[-1][1] <= 2:
            top, _, left, right = found[-1]
            found[-1] = (top, y, min(left, xs[0]), max(right, xs[-1]))
        else:
            found.append((y, y, xs[0], xs[-1]))
    return found

# The default layer: "あいう" below a 10-pixel ruby row in its box at (8, 8).
default = (20, 38, 10, 68)
# The "name" layer's box at (8, 100): the ruby "かんじ" and then "漢字名前".
ruby, base = (101, 107, 13, 46), (111, 131, 9, 94)
# The back-log from the top: the first page replayed in the default font
# that "fontinit" set (left 8, ruby row 10), the second page right below it
# (the first page's 35 rows down).
first, second = (12, 30, 10, 68), (46, 64, 10, 49)
expected = {"layers": [default, ruby, base], "backlog": [first, second, ruby, base]}
for renderer in ("gpu", "software"):
    for scene, want in expected.items():
        got = bands("save/%s_%s.png" % (scene, renderer))
        near = len(got) == len(want) and all(abs(a - b) <= 2 for g, w in zip(got, want) for a, b in zip(g, w))
        assert near, "%s on %s: text at %s, not at %s" % (scene, renderer, got, want)
PY
