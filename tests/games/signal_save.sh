#!/bin/sh
# A SIGTERM at a click wait closes the game as its close button would: the
# engine saves ("system.dat" then holds "s.status.fullscreenatexit") and exits
# normally. Arguments: the engine binary and the signal_save game folder.
set -eu
engine="$1"; game="$2"
. "$(dirname "$0")/game_copy.sh"
# The click wait is reached once the line after "[@]"'s trace is written.
terminate_at_line '\[@\]' "reached its click wait"
if [ "$status" -ne 0 ]; then echo "the engine exited with $status after SIGTERM" >&2; cat stderr.log >&2; exit 1; fi
python3 - <<'PY'
import struct, sys, zlib
data = open("system.dat", "rb").read()
assert data[:4] == b"BOWX", data[:8]
body = zlib.decompress(data[12:])
assert len(body) == struct.unpack("<I", data[8:12])[0]
sys.exit(0 if b"s.status.fullscreenatexit" in body else "no exit status in system.dat")
PY
