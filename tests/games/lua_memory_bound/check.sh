# The game ended by itself, the slot save was written, and the global file
# holds the variable set before Lua's memory ran out.
set -eu
test "$(cat exit_status)" = 0
test -s slot.dat
python3 - <<'PY'
import zlib
body = zlib.decompressobj().decompress(open("saveg.dat", "rb").read()[12:])
assert b"\x06\x00\x00\x00g.kept\x01\x00\x00\x001" in body, body
PY
