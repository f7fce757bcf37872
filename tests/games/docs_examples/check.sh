# What the examples that show something show. The too-wide word: "Hi," at
# the first line's start, nothing of the word or what follows it on that
# line, and the next script line below. The anchor: a bar 300 pixels wide at
# left 170, at half its width, covers x 245 to 394 about its centre (the
# anchor lyc gives it) and 170 to 319 about its left end (anchorx=0). The
# menu whose font closed before it showed: its yellow lines in its box at
# 100, 40 and nowhere else. The name box placed in the tree again: its cyan
# text at 40, 300 without a flip.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from captures import Capture
def white(p): return min(p) > 200
text = Capture("save/too_wide.png")
first = [x for x, _, p in text.pixels((0, 0, 640, 32)) if white(p)]
assert first and max(first) < 40, "the too-wide line shows ink from x %s to %s" % (min(first, default=None), max(first, default=None))
assert text.count(white, (0, 32, 120, 64)) > 50, "the line after the too-wide word does not show"
bars = Capture("save/anchor.png")
for y, start, end in ((210, 245, 394), (250, 170, 319)):
    row = [x for x in range(bars.width) if white(bars.pixel(x, y))]
    assert (row[0], row[-1]) == (start, end) and len(row) == end - start + 1, \
        "the bar at y %d covers %s..%s, not %d..%d" % (y, row[0] if row else None, row[-1] if row else None, start, end)
def yellow(p): return p[0] > 200 and p[1] > 200 and p[2] < 80
menu, box = Capture("save/font_box.png"), (100, 40, 380, 110)
assert menu.count(yellow, box) > 50, "the menu's lines are not in its box"
assert menu.count(yellow) == menu.count(yellow, box), "the menu's text shows outside its box"
def cyan(p): return p[0] < 80 and p[1] > 200 and p[2] > 200
name = Capture("save/layered_again.png")
assert name.count(cyan, (40, 300, 240, 330)) > 20, "the name box's new text does not show"
PY
