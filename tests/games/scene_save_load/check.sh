# The scene saved, and the same scene after each load: plainly, through a
# cross-fade and in a second process. What differs is the sun, whose tween
# a load ends at once. The "changed" capture proves the game really changed.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from captures import Capture, difference, near
TEXT = (20, 172, 300, 220)        # the message layer's box
SUN = (290, 10, 310, 30)
def white(p): return min(p) > 200  # the text's colour; nothing else in the scene is this light
saved = Capture("save/saved.png")
assert saved.count(white, TEXT) > 100, "no text in the message window"
assert saved.count(white) == saved.count(white, TEXT), "text outside the message box"
assert near(saved.pixel(12, 162), (0x20, 0x30, 0x60)), "no message window"
assert near(saved.pixel(160, 100), (240, 200, 160)), "no character"
assert near(saved.pixel(300, 20), (239, 21, 96)), "the sun shows before its tween has run"
changed = Capture("save/changed.png")
assert difference(saved, changed)[0] > 30000, "the game did not change its scene before loading"
for name in ("plain", "faded", "second"):
    loaded = Capture("save/%s.png" % name)
    beyond, worst = difference(saved, loaded, 3, ignore=[SUN])
    assert beyond == 0, "%s: %d pixels differ from the saved scene (up to %d)" % (name, beyond, worst)
    assert near(loaded.pixel(300, 20), (255, 255, 0)), "%s: the sun's tween did not end at its end value" % name
PY
