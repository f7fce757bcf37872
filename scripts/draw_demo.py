#!/usr/bin/env python3
# Draws the demo's pictures and writes its music: every asset of demo/ that is
# not credited to someone else in demo/CREDITS.txt comes from here.
# Usage: python3 scripts/draw_demo.py [folder]   (default: demo/ beside this script)
# Plain Python (zlib, struct, math): shapes are signed distances, and a pixel's
# coverage of a shape is how far inside the edge it lies, for soft edges.
import math
import os
import struct
import sys
import zlib


def write_png(name, width, height, pixels, alpha):
    """pixels: rows of (r, g, b[, a]) floats 0..1; written as 8-bit RGB or RGBA."""
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for p in row:
            raw.extend(max(0, min(255, int(v * 255 + 0.5))) for v in p[:4 if alpha else 3])
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    with open(name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def cover(distance):
    """Coverage of a pixel whose centre lies `distance` outside an edge (negative: inside)."""
    return max(0.0, min(1.0, 0.5 - distance))


def over(under, colour, amount):
    """`colour` (r, g, b) laid over `under` (r, g, b, a) with opacity `amount`."""
    if amount <= 0:
        return under
    a = amount + under[3] * (1 - amount)
    rgb = tuple((c * amount + u * under[3] * (1 - amount)) / a for c, u in zip(colour, under[:3]))
    return rgb + (a,)


def ellipse(x, y, cx, cy, rx, ry):
    """Approximate distance outside an ellipse, in pixels."""
    k = math.hypot((x - cx) / rx, (y - cy) / ry)
    return (k - 1) * min(rx, ry)


def rounded_box(x, y, left, top, right, bottom, radius):
    qx = max(left + radius - x, x - (right - radius), 0)
    qy = max(top + radius - y, y - (bottom - radius), 0)
    inside = min(max(left + radius - x, x - (right - radius), top + radius - y, y - (bottom - radius)), 0)
    return math.hypot(qx, qy) - radius + inside


def background(width=800, height=600):
    """A garden at morning: a sky, a pale sun, clouds, a line of hills and a meadow."""
    top, horizon = (0.30, 0.52, 0.86), (0.93, 0.88, 0.78)
    clouds = [(150, 110, 90, 26), (215, 95, 70, 30), (270, 115, 80, 22), (560, 70, 70, 20), (620, 60, 60, 24),
              (675, 78, 65, 18)]
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            p = mix(top, horizon, min(1.0, y / 380.0) ** 1.4) + (1.0,)
            glow = math.exp(-((x - 640) ** 2 + (y - 150) ** 2) / 9000.0)
            p = over(p, (1.0, 0.97, 0.85), glow * 0.8)
            p = over(p, (1.0, 1.0, 0.96), cover(math.hypot(x - 640, y - 150) - 34))
            for cx, cy, rx, ry in clouds:
                p = over(p, (1.0, 1.0, 1.0), 0.85 * cover(ellipse(x, y, cx, cy, rx, ry) / 3.0))
            far = 330 + 28 * math.sin(x / 90.0) + 14 * math.sin(x / 37.0 + 1.0)
            p = over(p, (0.45, 0.60, 0.72), cover(far - y))
            near = 380 + 36 * math.sin(x / 140.0 + 2.0) + 10 * math.sin(x / 45.0)
            p = over(p, mix((0.40, 0.66, 0.34), (0.22, 0.46, 0.22), max(0.0, (y - near) / 220.0)), cover(near - y))
            row.append(p)
        rows.append(row)
    return width, height, rows


def character(width=300, height=480):
    """A girl in a blue dress, from the knees up: simple shapes with soft edges."""
    skin, hair, dress, collar = (1.0, 0.87, 0.77), (0.30, 0.18, 0.14), (0.25, 0.42, 0.75), (0.96, 0.96, 0.98)
    eye, cheek = (0.20, 0.16, 0.28), (1.0, 0.62, 0.62)
    cx = width / 2
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            p = (0.0, 0.0, 0.0, 0.0)
            dx = abs(x - cx)
            # Long hair behind the head and shoulders.
            p = over(p, hair, cover(rounded_box(x, y, cx - 95, 60, cx + 95, 300, 80)))
            # Dress: a trapezoid widening downwards, with a collar.
            if y > 215:
                half = 60 + (y - 215) * 0.22
                p = over(p, dress, cover(max(dx - half, 222 - y)))
            p = over(p, skin, cover(max(dx - 18, 190 - y, y - 232)))  # neck
            p = over(p, collar, cover(ellipse(x, y, cx, 232, 48, 16)))
            p = over(p, skin, cover(ellipse(x, y, cx, 135, 70, 84)))  # face
            # Fringe: the hair's front over the forehead.
            p = over(p, hair, cover(max(ellipse(x, y, cx, 96, 86, 60), y - 100 - 12 * math.cos((x - cx) / 9.0))))
            p = over(p, (0.90, 0.30, 0.40), cover(min(ellipse(x, y, cx + 52, 62, 16, 10),
                                                      ellipse(x, y, cx + 78, 58, 16, 10)) / 1.5))
            for side in (-1, 1):
                ex = cx + side * 28
                p = over(p, eye, cover(ellipse(x, y, ex, 142, 10, 15)))
                p = over(p, (1.0, 1.0, 1.0), cover(ellipse(x, y, ex + 3, 136, 3.5, 4.5)))
                p = over(p, cheek, 0.5 * cover(ellipse(x, y, ex + side * 8, 172, 13, 6) / 2.0))
            p = over(p, (0.75, 0.35, 0.38), cover(max(ellipse(x, y, cx, 182, 12, 7), 182 - y)))  # smile
            row.append(p)
        rows.append(row)
    return width, height, rows


def panel(width, height, radius, fill, border):
    """A rounded, see-through panel with a light border: the message window and the name box."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            d = rounded_box(x + 0.5, y + 0.5, 1, 1, width - 1, height - 1, radius)
            p = over((0.0, 0.0, 0.0, 0.0), fill[:3], fill[3] * cover(d))
            ring = cover(abs(d + 2.5) - 1.2)
            p = over(p, border[:3], border[3] * ring)
            row.append(p)
        rows.append(row)
    return width, height, rows


def frame(width=124, height=92):
    """A wooden frame for the film, open in the middle (the film is 96 x 64)."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            outer = rounded_box(x + 0.5, y + 0.5, 0, 0, width, height, 6)
            inner = -rounded_box(x + 0.5, y + 0.5, 14, 14, width - 14, height - 14, 1)
            shade = 0.85 + 0.15 * math.sin(x / 3.0 + y / 11.0)
            row.append(over((0.0, 0.0, 0.0, 0.0), (0.55 * shade, 0.36 * shade, 0.20 * shade),
                            cover(max(outer, inner))))
        rows.append(row)
    return width, height, rows


def music(name, rate=22050):
    """Eight seconds that loop: a plucked arpeggio over C, A minor, F and G, with a soft bass."""
    chords = [(60, 64, 67), (57, 60, 64), (53, 57, 60), (55, 59, 62)]
    beat = rate // 4  # sixteenths at 120 beats a minute... eight notes a chord, two seconds each
    length = len(chords) * 8 * beat
    out = [0.0] * length

    def pluck(start, note, loudness, decay):
        f = 440.0 * 2 ** ((note - 69) / 12.0)
        for i in range(min(int(rate * 1.6), length)):
            t = i / rate
            v = loudness * math.exp(-t * decay) * (math.sin(2 * math.pi * f * t) + 0.3 * math.sin(4 * math.pi * f * t))
            out[(start + i) % length] += v  # the tail wraps to the start, so the loop has no seam
    for n, chord in enumerate(chords):
        base = n * 8 * beat
        pluck(base, chord[0] - 24, 0.30, 1.5)
        for step, index in enumerate((0, 1, 2, 1, 0, 1, 2, 1)):
            pluck(base + step * beat, chord[index] + (12 if step in (2, 6) else 0), 0.16, 4.0)
    peak = max(abs(v) for v in out)
    samples = b"".join(struct.pack("<h", int(v / peak * 0.7 * 32767)) for v in out)
    with open(name, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVEfmt "
                + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16) + b"data" + struct.pack("<I", len(samples))
                + samples)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo")
    pictures = {
        "garden.png": (background(), False),
        "aoi.png": (character(), True),
        "window.png": (panel(760, 150, 14, (0.06, 0.08, 0.20, 0.78), (0.85, 0.88, 1.0, 0.9)), True),
        "namebox.png": (panel(170, 40, 10, (0.10, 0.14, 0.34, 0.88), (0.85, 0.88, 1.0, 0.9)), True),
        "frame.png": (frame(), True),
    }
    for name, ((width, height, rows), alpha) in pictures.items():
        write_png(os.path.join(folder, name), width, height, rows, alpha)
    music(os.path.join(folder, "music.wav"))


if __name__ == "__main__":
    main()
