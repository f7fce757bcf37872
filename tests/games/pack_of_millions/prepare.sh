# A folder pack whose directory holds two million entries of 19 bytes each,
# each name its own (version 1: name length, name, offset and size).
set -eu
python3 - <<'PY'
import struct
count = 2_000_000
entries = b"".join(b"\x07\x00\x00\x00%07x" % i + bytes(8) for i in range(count))
directory = struct.pack("<IIII", 1, 99, 0, count) + entries
with open("data.pfs", "wb") as f:
    f.write(b"pf1" + struct.pack("<I", len(directory)) + directory)
PY
