# The pictures of the game: "bg.png" 320x240 RGB, "rule.png" a quarter-size
# grey ramp (80x60), "colour.png" 80x60 RGB (no rule).
set -eu
python3 - <<'PY'
import struct, zlib
def png(name, width, height, grey, pixel):
    kind, size = (0, 1) if grey else (2, 3)
    rows = b"".join(b"\0" + b"".join(pixel(x, y) for x in range(width)) for y in range(height))
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    with open(name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, kind, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
png("bg.png", 320, 240, False, lambda x, y: bytes((x % 256, y, 128)))
png("rule.png", 80, 60, True, lambda x, y: bytes(((x * 3) % 256,)))
png("colour.png", 80, 60, False, lambda x, y: bytes((200, 100, 50)))
PY
