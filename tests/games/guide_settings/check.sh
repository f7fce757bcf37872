# What the player saw. The story's text is white, the name pale yellow; the
# window's frame (x 20..620, y 340..460) and the name box (x 28..188,
# y 300..336) are plain colours over the background.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from captures import Capture, difference
TEXT_BOX, FIRST_WORD = (40, 352, 600, 452), (40, 352, 120, 378)
def white(p): return min(p) > 200
def name_ink(p): return p[0] > 200 and p[1] > 190 and p[2] < 200
first, settings, back = (Capture("save/%s.png" % name) for name in ("first", "settings", "back"))
# The whole first line, "Welcome" included: the scene's fade and the
# recipe's, two records of one property, both end with the text shown.
assert first.count(white, FIRST_WORD) > 100, "the first line's start is not shown"
assert first.count(white, TEXT_BOX) > 550, "the first line is not shown whole"
# The settings page alone: neither the story's line nor the speaker's name over it.
assert settings.count(white, (0, 300, 640, 480)) == 0, "the story's text shows over the settings"
assert settings.count(name_ink) == 0, "the name shows over the settings"
assert settings.count(white, (40, 40, 200, 160)) > 300, "no settings text"
# Back: the page the player was reading, as it was.
beyond, worst = difference(first, back)
assert beyond == 0, "after Back the scene differs from before in %d pixels, by up to %d" % (beyond, worst)
PY
