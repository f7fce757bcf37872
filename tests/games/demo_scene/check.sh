# What the demo showed, from the pictures taken at the end of its click
# waits, alike on both renderers: the garden behind the message window, text
# drawn over them, the character, the bird in the sky, the film in its frame,
# the sepia garden and the colours that the load brings back.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from png_data import rows

def picture(renderer, wait):
    width, height, n, data = rows("save/%s_%d.png" % (renderer, wait))
    assert (width, height) == (800, 600), "%s_%d is %dx%d" % (renderer, wait, width, height)
    return lambda x, y: tuple(data[y][x * n:x * n + 3])

def count(pixel, left, top, right, bottom, test):
    return sum(1 for y in range(top, bottom) for x in range(left, right) if test(pixel(x, y)))

def bluish(p): return p[2] > p[0] + 40            # the morning sky
def white(p): return min(p) >= 225                 # message text
def dark(p): return max(p) < 80                    # the bird, or the window's fill
def skin(p): return abs(p[0] - 255) < 12 and abs(p[1] - 222) < 16 and abs(p[2] - 196) < 16
def film(p): return p[0] > p[1] + 40 and p[2] > p[1] + 40  # the film's magenta stripes

# The waits, in the order the demo reaches them when no one clicks.
WELCOME, AOI, REVEAL, BIRD, TOGETHER, SEPIA, LOADED, BACKLOG, GOODBYE = range(1, 10)
for renderer in ("gpu", "software"):
    welcome = picture(renderer, WELCOME)
    assert bluish(welcome(100, 200)), renderer + ": no sky behind the first page"
    # The message window lies over the meadow; its first line holds the text.
    text = count(welcome, 70, 462, 730, 500, white)
    assert text > 300, "%s: %d text pixels on the first page" % (renderer, text)
    assert count(welcome, 70, 462, 730, 500, dark) > 3000, renderer + ": no message window under the text"
    assert skin(picture(renderer, AOI)(400, 280)), renderer + ": no character"
    # The bird enters from the left as its page begins and is still flying
    # when the film's page ends: it shows whole on one of them at least.
    together = picture(renderer, TOGETHER)
    bird = max(count(picture(renderer, wait), 0, 0, 800, 150, dark) for wait in (BIRD, TOGETHER))
    assert bird > 60, "%s: %d bird pixels in the sky" % (renderer, bird)
    shown = count(together, 74, 264, 170, 328, film)
    assert shown > 1000, "%s: %d film pixels in the frame" % (renderer, shown)
    assert not bluish(picture(renderer, SEPIA)(100, 200)), renderer + ": the garden is not sepia"
    loaded = picture(renderer, LOADED)
    assert bluish(loaded(100, 200)) and skin(loaded(400, 280)), renderer + ": the load did not bring the scene back"
    assert count(picture(renderer, GOODBYE), 70, 462, 730, 500, white) > 100, renderer + ": no last page"
PY
