# Each page's text lies in its box and nowhere else, laid out by the rules:
# the message box is x 20..180 (eight characters of size 20), its lines of ruby
# (10 px) over text (20 px) are y 156..186 and 186..216; the name box's text
# is x 16..106, y 126..146. Text is white, which nothing else in the scene is.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from captures import Capture
LINE1, LINE2 = (156, 186), (186, 216)
def white(p): return min(p) > 200
def ink(capture, left, right, rows):
    return capture.count(white, (left, rows[0], right, rows[1]))
def leftmost(capture, rows):
    return min(x for x, _, p in capture.pixels((0, rows[0], 320, rows[1])) if white(p))
def rightmost(capture, rows):
    return max(x for x, _, p in capture.pixels((0, rows[0], 320, rows[1])) if white(p))
pages = {name: Capture("save/%s.png" % name) for name in ("ruby", "hanging", "pulled", "indent", "rest")}
for name, page in pages.items():
    name_ink, text_ink = ink(page, 16, 106, (126, 146)), ink(page, 20, 200, (156, 216))
    assert name_ink > 30, "%s: no name in the name box" % name
    assert text_ink > 100, "%s: no text in the message box" % name
    assert page.count(white) == name_ink + text_ink, "%s: text outside its boxes" % name

ruby = pages["ruby"]
assert ink(ruby, 20, 40, (156, 166)) > 5, "no ruby over the first character"
assert ink(ruby, 40, 320, (156, 166)) == 0, "ruby where there is none"
assert ink(ruby, 20, 180, (166, 186)) > 100, "no base text under the ruby"

# The face's characters are a little narrower than the 20 px of the size:
# positions are compared between pages rather than with fixed columns.
hanging, pulled, indent, rest = (pages[n] for n in ("hanging", "pulled", "indent", "rest"))
assert ink(hanging, 0, 320, LINE2) == 0, "the closing mark wrapped instead of hanging"
assert rightmost(hanging, LINE1) > rightmost(pulled, LINE1) + 20, "the closing mark does not hang after the eighth character"
assert rightmost(pulled, LINE1) < rightmost(rest, LINE1) - 10, "the first line kept its eighth character"
assert rightmost(pulled, LINE2) < leftmost(pulled, LINE2) + 40, "the second line is not the last character and the mark"
assert leftmost(rest, LINE2) < 30 and leftmost(indent, LINE2) >= 38, "the second line is not indented past the bracket"
assert rightmost(rest, LINE1) >= 160 and rightmost(rest, LINE2) < leftmost(rest, LINE2) + 20, \
    "the overflowing text did not go on with its rest"
PY
