# The size and image data of a PNG file the engine wrote, read with zlib
# alone (not the engine's decoder), for the whole-game tests' check.sh.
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
