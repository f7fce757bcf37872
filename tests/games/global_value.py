# For check.sh of a game: whether the global file the close wrote (saveg.dat
# in the game's folder) holds a variable with a value, read with zlib alone.
#   python3 global_value.py NAME VALUE     (exit 1 when it does not)
import sys
import zlib

name, value = sys.argv[1].encode(), sys.argv[2].encode()
data = open("saveg.dat", "rb").read()
assert data[:4] == b"BOWG", data[:8]
body = zlib.decompressobj().decompress(data[12:])
field = len(name).to_bytes(4, "little") + name + len(value).to_bytes(4, "little") + value
assert field in body, body
