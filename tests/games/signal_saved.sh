# For check.sh of a game that a termination signal ends (in its folder):
# the engine ended by itself and saved as at a close, so system.dat holds
# the full-screen state at exit.
set -eu
test "$(cat exit_status)" = 0
python3 - <<'PY'
import zlib
data = open("system.dat", "rb").read()
assert data[:4] == b"BOWX", data[:8]
assert b"s.status.fullscreenatexit" in zlib.decompress(data[12:])
PY
