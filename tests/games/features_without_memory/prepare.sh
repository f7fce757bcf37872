# Files whose memory, each of a megabyte or more as the file declares it,
# the game cannot get (environment): an MJA movie whose first frame is an
# 8x8 JPEG followed by 1.5 MB that the decoder passes over, a shader
# and a data file of 1.5 MB, a folder pack whose directory takes 1.1 MB, and
# a picture of noise small enough to load but whose PNG does not fit, and a
# full-window movie whose pictures take 2 MiB each.
set -eu
"$VELMORA_MOVIE_FILE" large.avi 3 30 1024x512
cp "$1/../fixtures/graphics/colour_8x8.jpg" frame.jpg
PYTHONPATH="$1" python3 - <<'PY'
import random, struct
from png_data import write
frame = open("frame.jpg", "rb").read()
large = frame + bytes(1_500_000)
with open("first_large.mja", "wb") as f:
    f.write(b"MJA\0" + struct.pack("<I", 30))
    for bytes_ in (large, frame):
        f.write(struct.pack("<I", len(bytes_)) + bytes_)
with open("large.hlsl", "w") as f:
    f.write("// padding\n" * 150_000)
with open("large.bin", "wb") as f:
    f.write(bytes(1_500_000))
count = 60_000  # entries of 19 bytes: 1.1 MB of directory (version 1: name length, name, offset and size)
entries = b"".join(b"\x07\x00\x00\x00%07x" % i + bytes(8) for i in range(count))
directory = struct.pack("<IIII", 1, 99, 0, count) + entries
with open("data.pfs", "wb") as f:
    f.write(b"pf1" + struct.pack("<I", len(directory)) + directory)
random.seed(1)
noise = random.randbytes(600 * 400 * 4)
write("noise.png", 600, 400, 6, lambda x, y: noise[(y * 600 + x) * 4:(y * 600 + x) * 4 + 4])
PY
