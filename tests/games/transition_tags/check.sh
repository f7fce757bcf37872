# The captures, read by Python's zlib rather than the engine's decoder: a
# PNG signature, the size asked for, and image data of exactly that size.
set -eu
python3 - <<'PY'
import struct, sys, zlib
def check(name, width, height):
    data = open(name, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", name + ": no PNG"
    at, idat, size = 8, b"", None
    while at < len(data):
        length, tag = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if tag == b"IHDR": size = struct.unpack(">IIBB", body[:10])
        if tag == b"IDAT": idat += body
        at += 12 + length
    w, h, depth, kind = size
    assert (w, h) == (width, height), "%s: %dx%d" % (name, w, h)
    channels = {0: 1, 2: 3, 6: 4}[kind]
    assert len(zlib.decompress(idat)) == h * (1 + w * channels), name + ": short image data"
check("save/shot.png", 320, 240)
check("save/thumb.dat", 64, 48)
PY
for absent in save/small.png save/none.png escape.png; do
    if [ -e "$absent" ]; then echo "$absent was written" >&2; exit 1; fi
done
