# The signal ended the game with status 0 and the close's global and system
# files: saveg.dat holds the progress made after the refused save. Neither
# refused save left a file, nor a temporary one.
set -eu
sh "$1/signal_saved.sh"
python3 - <<'PY'
import os, zlib
data = open("saveg.dat", "rb").read()
assert data[:4] == b"BOWG", data[:8]
body = zlib.decompressobj().decompress(data[12:])
assert b"\x0a\x00\x00\x00g.progress\x01\x00\x00\x003" in body, body
left = sorted(name for name in os.listdir(".") if name.endswith(".dat") or name.endswith(".tmp"))
assert left == ["saveg.dat", "small.dat", "system.dat"], left
PY
