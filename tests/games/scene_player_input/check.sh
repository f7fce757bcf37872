# What the player saw at each step, and that the loaded game shows the same
# back-log and page as the saved one. Text is white; the message window is
# x 10..310, y 150..230, its text box from (20, 156).
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from captures import Capture, difference, near
WINDOW_COLOUR = (0x20, 0x30, 0x60)
def white(p): return min(p) > 200
shot = {name: Capture("save/%s.png" % name) for name in (
    "log_first_page", "choice", "hidden", "shown", "log_before_save", "log_older", "log_newer", "log_paged_out",
    "resumed", "log_after_load", "closed_after_load")}
def text(name): return shot[name].count(white, (20, 156, 300, 220))
def window_shown(name): return near(shot[name].pixel(12, 228), WINDOW_COLOUR)

# The back-log: the window fades away with the page's own text, and the
# older page stands where it was written. The first page was written after
# "fontinit", which its replay applies too: it stands in the text box as well.
for name in ("log_first_page", "log_before_save", "log_after_load"):
    assert not window_shown(name), "%s: the message window stays under the back-log" % name
assert text("log_first_page") > 100, "no first page in the back-log"
for name in ("log_before_save", "log_older", "log_after_load"):
    assert text(name) > 100, "%s: no back-log page" % name
# Paging: an older page, then the newest again, then past it the back-log closes.
assert difference(shot["log_before_save"], shot["log_older"])[0] > 100, "the back-log did not turn to an older page"
assert difference(shot["log_before_save"], shot["log_newer"])[0] == 0, "the back-log did not turn back to the newest page"
assert shot["hidden"].count(white) == 0 and not window_shown("hidden"), "the hidden window still shows"
for name in ("choice", "shown", "log_paged_out", "resumed", "closed_after_load"):
    assert window_shown(name) and text(name) > 100, "%s: no message window with its text" % name
# The second process shows what the first one saved: the same back-log page
# over the same scene, and the same page when the back-log closes.
for saved, loaded in (("log_before_save", "log_after_load"), ("resumed", "closed_after_load")):
    beyond, worst = difference(shot[saved], shot[loaded])
    assert beyond == 0, "%s and %s differ in %d pixels (up to %d)" % (saved, loaded, beyond, worst)
PY
