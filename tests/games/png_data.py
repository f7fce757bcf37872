# The size and image data of a PNG file the engine wrote, read with zlib
# alone (not the engine's decoder), for the whole-game tests' check.sh; and
# plain PNG files written for the games' pictures.
import struct
import zlib


def read(name):
    """((width, height, bit depth, colour type), the inflated image data)."""
    data = open(name, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", name + ": no PNG"
    at, idat, header = 8, b"", None
    while at < len(data):
        length, tag = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if tag == b"IHDR":
            header = struct.unpack(">IIBB", body[:10])
        if tag == b"IDAT":
            idat += body
        at += 12 + length
    assert header, name + ": no header"
    return header, zlib.decompress(idat)


def rows(name):
    """(width, height, bytes per pixel, the rows with PNG's filters undone) of an 8-bit image."""
    (width, height, depth, kind), data = read(name)
    assert depth == 8, name + ": not 8 bits per channel"
    n = {0: 1, 2: 3, 4: 2, 6: 4}[kind]
    stride, out, prev = width * n, [], bytearray(width * n)
    for y in range(height):
        kind, line = data[y * (stride + 1)], bytearray(data[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a, b = line[i - n] if i >= n else 0, prev[i]
            c = prev[i - n] if i >= n else 0
            p = a + b - c
            paeth = a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else b if abs(p - b) <= abs(p - c) else c
            line[i] = (line[i] + (0, a, b, (a + b) // 2, paeth)[kind]) & 255
        out.append(line)
        prev = line
    return width, height, n, out


def _chunk(tag, body):
    return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))


def _file(name, width, height, depth, kind, interlace, data):
    with open(name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, kind, 0, 0, interlace))
                + _chunk(b"IDAT", data) + _chunk(b"IEND", b""))


def write(name, width, height, kind, pixel):
    """An 8-bit PNG file of colour type kind (0 grey, 2 RGB, 6 RGBA) whose pixel(x, y) gives each pixel's channels."""
    data = b"".join(b"\0" + bytes(v for x in range(width) for v in pixel(x, y)) for y in range(height))
    _file(name, width, height, 8, kind, 0, zlib.compress(data))


def write_plain(name, width, height, kind, channels):
    """The same, every pixel of the channels given: at once, whatever its size."""
    _file(name, width, height, 8, kind, 0, zlib.compress((b"\0" + bytes(channels) * width) * height))


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def write_heavy(name, width, height, kind):
    """A black 16-bit PNG of colour type kind that costs its decoder the most
    it can: interlaced, each row under the Paeth filter. Written in moments."""
    pixel = {0: 2, 2: 6, 4: 4, 6: 8}[kind]
    deflate = zlib.compressobj(1)
    parts = []
    for left, top, across, down in ADAM7:
        columns, rows = (width - left + across - 1) // across, (height - top + down - 1) // down
        if columns == 0 or rows == 0:
            continue
        row = b"\4" + bytes(columns * pixel)
        for y in range(0, rows, 64):
            parts.append(deflate.compress(row * min(64, rows - y)))
    parts.append(deflate.flush())
    _file(name, width, height, 16, kind, 1, b"".join(parts))
