# The group's text covers its frame before the group is blended at half
# alpha (one picture, not two layers each at half alpha); the movie plays
# beside it; the mid-fade capture lies between day and night under text
# that the fade leaves alone; night has come at the end.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from captures import Capture, near
def day(x, y): return (x * 255 // 319, y * 255 // 239, 96)
def night(x, y): return (16, 24, 48 + y // 8)
FRAME = (0x20, 0x30, 0x60)
def blend(top, under, alpha=128 / 255): return tuple(round(alpha * t + (1 - alpha) * u) for t, u in zip(top, under))
def white(p): return min(p) > 200

group = Capture("save/group.png")
x, y = max(((x, y) for x, y, _ in group.pixels((20, 156, 180, 190))), key=lambda q: sum(group.pixel(*q)))
assert near(group.pixel(x, y), blend((255, 255, 255), day(x, y)), 4), \
    "text at (%d, %d) is %s: not the group's one picture at half alpha" % (x, y, group.pixel(x, y))
assert near(group.pixel(15, 225), blend(FRAME, day(15, 225)), 4), "the frame is not at half alpha"
movie = sum(1 for x, y, p in group.pixels((200, 10, 296, 74)) if not near(p, day(x, y), 8))
assert movie > 3000, "no movie beside the text"

fading = Capture("save/fading.png")
for x, y in ((60, 40), (120, 60), (160, 120)):
    p, a, b = fading.pixel(x, y), day(x, y), night(x, y)
    assert all(min(i, j) - 2 <= c <= max(i, j) + 2 for c, i, j in zip(p, a, b)), "(%d, %d) is not between day and night" % (x, y)
    assert not near(p, a, 6) and not near(p, b, 6), "(%d, %d) is not in the middle of the fade: %s" % (x, y, p)
assert fading.count(white, (20, 100, 300, 130)) > 100, "the text over the fade is not shown in full"

done = Capture("save/night.png")
for x, y in ((60, 40), (15, 225), (250, 40)):
    assert near(done.pixel(x, y), night(x, y)), "(%d, %d) is not night" % (x, y)
assert done.count(white, (20, 100, 300, 130)) > 100 and done.count(white) == done.count(white, (20, 100, 300, 130))
PY
