# The pictures of the scene games, written into the current folder: a day
# and a night background, a character with soft edges, and a name-box frame.
import math

from png_data import write

write("bg.png", 320, 240, 2, lambda x, y: (x * 255 // 319, y * 255 // 239, 96))
write("night.png", 320, 240, 2, lambda x, y: (16, 24, 48 + y // 8))


def figure(x, y):
    """A head over a body, opaque inside and fading over two pixels at the edge."""
    head = 14 - math.hypot(x - 32, y - 18)
    body = min(22 - abs(x - 32), y - 34, 111 - y)
    inside = max(head, body)
    return (240, 200, 160, max(0, min(255, int((inside + 1) * 128))))


write("chara.png", 64, 112, 6, figure)
