# A movie of 10 MB of empty frames (4 bytes each: a size of 0), made here.
set -eu
python3 - <<'PY'
import struct
with open("empty.mja", "wb") as f:
    f.write(b"MJA\0" + struct.pack("<I", 30))
    f.write(bytes(10 << 20))
PY
