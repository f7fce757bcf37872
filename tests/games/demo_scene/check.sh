# What the demo showed, from the pictures taken at the end of its click
# waits (at half size, 400 x 300), alike on both renderers: the garden behind
# the message window, text drawn over them, the character, the bird in the
# sky, the film in its frame, the sepia garden and the colours that the load
# brings back, and the back-log with the page before.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from png_data import rows

pictures = {}
def picture(renderer, wait):
    name = "save/%s_%s.png" % (renderer, wait)
    if name not in pictures:
        width, height, n, data = rows(name)
        assert (width, height) == (400, 300), "%s is %dx%d" % (name, width, height)
        pictures[name] = lambda x, y: tuple(data[y][x * n:x * n + 3])
    return pictures[name]

def count(pixel, left, top, right, bottom, test):
    return sum(1 for y in range(top, bottom) for x in range(left, right) if test(pixel(x, y)))

def changed(a, b, left, top, right, bottom):
    return count(lambda x, y: max(abs(u - v) for u, v in zip(a(x, y), b(x, y))), left, top, right, bottom,
                 lambda d: d > 60)

def bluish(p): return p[2] > p[0] + 40            # the morning sky
def white(p): return min(p) >= 225                 # message text
def dark(p): return max(p) < 80                    # the bird, or the window's fill
def skin(p): return abs(p[0] - 255) < 12 and abs(p[1] - 222) < 16 and abs(p[2] - 196) < 16
def film(p): return p[0] > p[1] + 40 and p[2] > p[1] + 40  # the film's magenta stripes

# The waits, in the order the demo reaches them when no one clicks; the
# message window's first line of text lies in (35, 231)-(365, 250).
WELCOME, AOI, REVEAL, BIRD, TOGETHER, SEPIA, LOADED, BACKLOG, GOODBYE = range(1, 10)
TEXT = (35, 231, 365, 250)
for renderer in ("gpu", "software"):
    welcome = picture(renderer, WELCOME)
    assert bluish(welcome(50, 100)), renderer + ": no sky behind the first page"
    text = count(welcome, *TEXT, white)
    assert text > 150, "%s: %d text pixels on the first page" % (renderer, text)
    assert count(welcome, *TEXT, dark) > 1500, renderer + ": no message window under the text"
    assert skin(picture(renderer, AOI)(200, 140)), renderer + ": no character"
    # The bird enters from the left as its page begins and is still flying
    # when the film's page ends: it shows whole on one of them at least.
    bird = max(count(picture(renderer, wait), 0, 0, 400, 75, dark) for wait in (BIRD, TOGETHER))
    assert bird > 20, "%s: %d bird pixels in the sky" % (renderer, bird)
    shown = count(picture(renderer, TOGETHER), 37, 132, 85, 164, film)
    assert shown > 250, "%s: %d film pixels in the frame" % (renderer, shown)
    assert not bluish(picture(renderer, SEPIA)(50, 100)), renderer + ": the garden is not sepia"
    loaded = picture(renderer, LOADED)
    assert bluish(loaded(50, 100)) and skin(loaded(200, 140)), renderer + ": the load did not bring the scene back"
    # The back-log, opened on the page after the load, shows the page before.
    backlog = picture(renderer, "backlog")
    assert changed(backlog, loaded, 35, 231, 365, 270) < 20, renderer + ": the back-log shows another page"
    assert changed(backlog, picture(renderer, BACKLOG), 35, 231, 365, 270) > 400, renderer + ": no back-log"
    assert count(picture(renderer, GOODBYE), *TEXT, white) > 50, renderer + ": no last page"
PY
