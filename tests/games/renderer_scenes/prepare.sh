# Pictures of the scene: a gradient background, a round sprite with soft
# alpha, and an 8-bit mask that fades from left to right.
set -eu
python3 - <<'PY'
import struct, zlib
def png(name, width, height, kind, rows):
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))
    data = b"".join(b"\0" + bytes(row) for row in rows)
    with open(name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, kind, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(data)) + chunk(b"IEND", b""))
png("back.png", 320, 240, 2, [[v for x in range(320) for v in (x * 255 // 319, y * 255 // 239, 128)] for y in range(240)])
def sprite(x, y):
    d = ((x - 31.5) ** 2 + (y - 31.5) ** 2) ** 0.5
    return (230, 120 + y, 40 + 3 * x, max(0, min(255, int((32 - d) * 24))))
png("ball.png", 64, 64, 6, [[v for x in range(64) for v in sprite(x, y)] for y in range(64)])
png("fade.png", 64, 64, 0, [[x * 4 for x in range(64)] for y in range(64)])
PY
