# Each run ended by the signal with a save: system.dat holds the exit status.
set -eu
test "$(cat exit_status)" = 0
python3 - <<'PY'
import struct, zlib
data = open("system.dat", "rb").read()
assert data[:4] == b"BOWX", data[:8]
assert b"s.status.fullscreenatexit" in zlib.decompress(data[12:])
PY
