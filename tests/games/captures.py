# Pictures the engine captured ("savess", "lysave"), and windows read back
# from the X server (binary PPM), looked at by pixels for the whole-game
# tests: what a region holds, and whether two captures agree.
#   python3 captures.py compare SETTINGS FOLDER_A FOLDER_B
# compares every PNG of FOLDER_A with the one of the same name in FOLDER_B;
# SETTINGS lines (after "#" a comment) may say "tolerance N" (the largest
# channel difference that counts as equal, default 3), "outliers F" (the
# fraction of pixels allowed beyond it, default 0), "skip NAME" (a capture
# not compared) and "ignore NAME LEFT TOP RIGHT BOTTOM" (a box of it left out).
import os
import sys

from png_data import rows


def ppm_rows(name):
    """(width, height, 3, rows) of a binary PPM of 8-bit channels."""
    with open(name, "rb") as f:
        magic, size, depth, data = f.read().split(b"\n", 3)
    assert magic == b"P6" and depth == b"255", name + ": not a binary PPM of 8-bit channels"
    width, height = map(int, size.split())
    return width, height, 3, [data[y * width * 3:(y + 1) * width * 3] for y in range(height)]


class Capture:
    def __init__(self, name):
        self.name = name
        self.width, self.height, self.channels, self.rows = (ppm_rows if name.endswith(".ppm") else rows)(name)

    def pixel(self, x, y):
        """(r, g, b) of a pixel; grey pictures repeat their one channel."""
        at = x * self.channels
        row = self.rows[y]
        return tuple(row[at:at + 3]) if self.channels >= 3 else (row[at],) * 3

    def pixels(self, box=None):
        """(x, y, (r, g, b)) over the box (left, top, right, bottom; right and bottom excluded)."""
        left, top, right, bottom = box or (0, 0, self.width, self.height)
        for y in range(max(0, top), min(self.height, bottom)):
            for x in range(max(0, left), min(self.width, right)):
                yield x, y, self.pixel(x, y)

    def count(self, test, box=None):
        """How many pixels of the box pass test((r, g, b))."""
        return sum(1 for _, _, p in self.pixels(box) if test(p))


def near(a, b, tolerance=3):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def inside(box, x, y):
    return box[0] <= x < box[2] and box[1] <= y < box[3]


def difference(a, b, tolerance=3, ignore=()):
    """(pixels beyond the tolerance, the largest channel difference) of two
    captures of one size, leaving out the boxes of ignore."""
    assert (a.width, a.height) == (b.width, b.height), "%s is %dx%d, %s is %dx%d" % (
        a.name, a.width, a.height, b.name, b.width, b.height)
    beyond, worst = 0, 0
    for y in range(a.height):
        for x in range(a.width):
            if any(inside(box, x, y) for box in ignore):
                continue
            d = max(abs(p - q) for p, q in zip(a.pixel(x, y), b.pixel(x, y)))
            worst = max(worst, d)
            beyond += d > tolerance
    return beyond, worst


def compare(settings, first, second):
    tolerance, outliers, skipped, ignored = 3, 0.0, set(), {}
    for line in open(settings, encoding="utf-8"):
        words = line.split("#")[0].split()
        if len(words) == 2 and words[0] == "tolerance":
            tolerance = int(words[1])
        elif len(words) == 2 and words[0] == "outliers":
            outliers = float(words[1])
        elif len(words) == 2 and words[0] == "skip":
            skipped.add(words[1])
        elif len(words) == 6 and words[0] == "ignore":
            ignored.setdefault(words[1], []).append(tuple(int(w) for w in words[2:]))
    names = sorted(n for n in os.listdir(first) if n.endswith(".png") and n not in skipped)
    assert names, "no capture in " + first
    failed = False
    for name in names:
        a, b = Capture(os.path.join(first, name)), Capture(os.path.join(second, name))
        beyond, worst = difference(a, b, tolerance, ignored.get(name, ()))
        print("%s: %d pixels beyond %d, largest difference %d" % (name, beyond, tolerance, worst), file=sys.stderr)
        if beyond > outliers * a.width * a.height:
            print("%s: the renderers disagree" % name, file=sys.stderr)
            failed = True
    return not failed


if __name__ == "__main__":
    if len(sys.argv) != 5 or sys.argv[1] != "compare":
        sys.exit("usage: captures.py compare SETTINGS FOLDER_A FOLDER_B")
    sys.exit(0 if compare(*sys.argv[2:]) else 1)
