# What the player of the guide's scene saw. The story's text is white, the
# name pale yellow; the window's frame (x 20..620, y 340..460) and the name
# box (x 28..188, y 300..336) are plain colours over the background.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from captures import Capture, difference, near
BACKGROUND, WINDOW, NAMEBOX = (0x40, 0x60, 0x80), (0x20, 0x28, 0x40), (0x30, 0x38, 0x60)
TEXT_BOX, NAME_BOX = (40, 352, 600, 452), (36, 300, 180, 336)
def white(p): return min(p) > 200
def name_ink(p): return p[0] > 200 and p[1] > 190 and p[2] < 200
shot = {name: Capture("save/%s.png" % name)
        for name in ("first", "hidden", "still_hidden", "shown", "choice", "backlog", "loaded")}
def window_shown(name):
    return near(shot[name].pixel(24, 456), WINDOW) and near(shot[name].pixel(30, 302), NAMEBOX)
def window_gone(name):
    return near(shot[name].pixel(24, 456), BACKGROUND) and near(shot[name].pixel(30, 302), BACKGROUND)

# The message window: its frame and name box, the story's text over the frame
# (message layers draw above picture layers) and the speaker's name in its box.
for name in ("first", "shown", "choice", "loaded"):
    assert window_shown(name), "%s: no window frame or name box" % name
    assert shot[name].count(white, TEXT_BOX) > 200, "%s: no text in the window" % name
    assert shot[name].count(white) == shot[name].count(white, TEXT_BOX), "%s: text outside its box" % name
    assert shot[name].count(name_ink, NAME_BOX) > 30, "%s: no name in the name box" % name
# Space hides the page, the frames and the name; a letter key leaves it
# hidden, Enter brings all of it back as it was.
assert window_gone("hidden") and shot["hidden"].count(lambda p: not near(p, BACKGROUND)) == 0, \
    "the hidden window still shows"
assert difference(shot["hidden"], shot["still_hidden"])[0] == 0, "a letter key brought the window back"
assert difference(shot["first"], shot["shown"])[0] == 0, "the window did not come back as it was"
# The choice: three lines of text, the links on the second and third.
assert all(shot["choice"].count(white, (40, top, 600, top + 22)) > 30 for top in (352, 374, 396)), \
    "the choice is not three lines"
# The back-log: the page before, in the window's place, with the frames and
# the name stepped aside.
assert window_gone("backlog") and shot["backlog"].count(name_ink) == 0, "the window stays under the back-log"
assert difference(shot["choice"], shot["backlog"], ignore=[TEXT_BOX])[0] > 10000, "the back-log shows no change"
assert shot["backlog"].count(white, TEXT_BOX) > 200, "no page in the back-log"
# The load: back where the game was saved, and on the way to the end (the log).
assert difference(shot["first"], shot["loaded"], ignore=[TEXT_BOX])[0] == 0, "the loaded scene differs"
PY
