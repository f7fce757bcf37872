#!/bin/sh
# The debugger link in a running game: the stand-in tool (built by the tests)
# creates the section and semaphores, the game logs in debug mode 2, and the
# tool must see each frame's text and "EXIT" (5 bytes with its NUL) last.
# A second run without the tool must be harmless.
# Arguments: the engine binary, the tool binary and the debug_link game folder.
set -eu
engine="$1"; tool="$2"; game="$3"
. "$(dirname "$0")/game_copy.sh"
"$tool" 65536 >tool.log &
toolpid=$!
tries=0
until grep -q '^ready$' tool.log 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then echo "the tool did not start" >&2; kill "$toolpid"; exit 1; fi
    sleep 0.1
done
timeout 60 ./velmora >stdout.log 2>stderr.log
wait "$toolpid"
expected='main.iet(5): hello tool
main.iet(8): next frame
5:EXIT'
got=$(grep -o 'main.iet([0-9]*): [a-z ]*$\|^5:EXIT$' tool.log)
if [ "$got" != "$expected" ]; then
    echo "the tool saw:" >&2; cat tool.log >&2; cat stderr.log >&2; exit 1
fi
# Each frame's text went as one message: the first holds the first line only.
if ! grep -q '^[0-9]*:main.iet(5): hello tool$' tool.log; then echo "first frame's message:" >&2; cat tool.log >&2; exit 1; fi
# Without the tool the link is simply not valid.
timeout 60 ./velmora >stdout2.log 2>stderr2.log
