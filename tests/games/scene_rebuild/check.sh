# The scene captured before the save (first run) and after the load (second
# run) is the same picture, pixel for pixel: both PNG files decoded by
# Python's zlib, compared by size and image data.
set -eu
python3 - <<'PY'
import struct, zlib
def pixels(name):
    data = open(name, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", name + ": no PNG"
    at, idat, size = 8, b"", None
    while at < len(data):
        length, tag = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if tag == b"IHDR": size = struct.unpack(">II", body[:8])
        if tag == b"IDAT": idat += body
        at += 12 + length
    return size, zlib.decompress(idat)
before, after = pixels("save/before.png"), pixels("save/after.png")
assert before[0] == after[0], "sizes differ: %s %s" % (before[0], after[0])
assert before[1] == after[1], "the scene after the load differs from the one saved"
assert len(set(before[1])) > 2, "the capture is blank"
PY
