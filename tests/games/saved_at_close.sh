# For check.sh of a game ended by a close or a signal (in its folder): the
# engine saved as at a close, so system.dat holds the full-screen state at
# exit.
set -eu
python3 - <<'PY'
import zlib
data = open("system.dat", "rb").read()
assert data[:4] == b"BOWX", data[:8]
assert b"s.status.fullscreenatexit" in zlib.decompress(data[12:])
PY
