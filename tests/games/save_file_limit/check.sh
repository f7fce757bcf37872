# The engine ended by itself, and slot.dat is still the first save.
set -eu
test "$(cat exit_status)" = 0
python3 - <<'PY'
import glob, zlib
data = open("slot.dat", "rb").read()
assert data[:4] == b"BOWS", data[:8]
body = zlib.decompress(data[12:])
assert b"first" in body and len(body) < 8192, "slot.dat is not the first save"
assert not glob.glob("*.tmp"), glob.glob("*.tmp")
PY
