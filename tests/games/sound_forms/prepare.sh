# WAVE files of noise in the forms recorders, editors and SoX write: 24-bit
# stereo PCM, 32-bit mono PCM with the extensible header (SoX's default),
# 32-bit float mono with a "fact" chunk, and 64-bit float stereo with the
# extensible header; the floats reach past full scale. Beside each, NAME.pcm:
# the 16-bit samples it must play as (integers keep their top 16 bits, floats
# are rounded to the nearest step, half a step away from zero, and clipped).
# And an intro of 44.1 kHz stereo whose loop part is 22.05 kHz mono.
set -eu
python3 - <<'PY'
import math
import random
import struct

FRAMES = 4410  # 0.1 s
GUID_TAIL = b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"


def write(name, tag, channels, bits, values, extensible=False, fact=False, rate=44100):
    block = bits // 8 * channels
    fmt = struct.pack("<HHIIHH", 0xFFFE if extensible else tag, channels, rate, rate * block, block, bits)
    if extensible:
        fmt += struct.pack("<HHI", 22, bits, 3 if channels == 2 else 4) + struct.pack("<H", tag) + GUID_TAIL
    elif tag == 3:
        fmt += struct.pack("<H", 0)
    if tag == 3:
        data = b"".join(struct.pack("<f" if bits == 32 else "<d", v) for v in values)
    else:
        data = b"".join((v & (1 << bits) - 1).to_bytes(bits // 8, "little") for v in values)
    chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt
    if fact:
        chunks += b"fact" + struct.pack("<II", 4, len(values) // channels)
    chunks += b"data" + struct.pack("<I", len(data)) + data
    with open(name + ".wav", "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks)


def played(name, values):
    with open(name + ".pcm", "wb") as f:
        f.write(b"".join(struct.pack("<h", v) for v in values))


def from_float(value):
    scaled = value * 32768
    rounded = math.floor(abs(scaled) + 0.5) * (1 if scaled >= 0 else -1)
    return max(-32768, min(32767, rounded))


random.seed(7)
ints24 = [random.randrange(-1 << 23, 1 << 23) for _ in range(2 * FRAMES)]
write("pcm24", 1, 2, 24, ints24)
played("pcm24", [v >> 8 for v in ints24])
ints32 = [random.randrange(-1 << 31, 1 << 31) for _ in range(FRAMES)]
write("sox32", 1, 1, 32, ints32, extensible=True)
played("sox32", [v >> 16 for v in ints32])
floats = [struct.unpack("<f", struct.pack("<f", random.uniform(-1.2, 1.2)))[0] for _ in range(FRAMES)]
write("float32", 3, 1, 32, floats, fact=True)
played("float32", [from_float(v) for v in floats])
doubles = [random.uniform(-1.2, 1.2) for _ in range(2 * FRAMES)]
write("float64", 3, 2, 64, doubles, extensible=True)
played("float64", [from_float(v) for v in doubles])
write("title_a", 1, 2, 16, [random.randrange(-8000, 8000) for _ in range(2 * FRAMES)])
write("title_b", 1, 1, 16, [random.randrange(-8000, 8000) for _ in range(FRAMES)], rate=22050)
PY
