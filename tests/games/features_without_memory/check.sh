# The signal ended the game with status 0 and the close's saves: saveg.dat
# holds the progress made after every refusal.
set -eu
sh "$1/signal_saved.sh"
python3 - <<'PY'
import zlib
data = open("saveg.dat", "rb").read()
assert data[:4] == b"BOWG", data[:8]
body = zlib.decompressobj().decompress(data[12:])
assert b"\x0a\x00\x00\x00g.progress\x01\x00\x00\x002" in body, body
PY
