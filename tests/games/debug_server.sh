#!/bin/sh
# The debug web server in a running game, driven from outside with curl and
# raw sockets (debug_server/drive.py) until posted Lua ends the game.
# Arguments: the engine binary and the debug_server game folder.
set -eu
engine="$1"; game="$2"
. "$(dirname "$0")/game_copy.sh"
# A port of the tag's range (1024..49151) that was free a moment ago; another
# is tried when a parallel test took it.
for attempt in 1 2 3 4 5; do
    port=$(python3 -c '
import random, socket
while True:
    port = random.randint(20000, 49151)
    try:
        socket.socket().bind(("127.0.0.1", port))
        print(port)
        break
    except OSError:
        pass')
    sed "s/PORT/$port/" main.iet.in >main.iet
    ./velmora >actual.log 2>stderr.log &
    pid=$!
    if python3 drive.py "$port" "$pid"; then
        status=0
        wait "$pid" || status=$?
        if [ "$status" -ne 0 ]; then echo "the engine exited with $status" >&2; cat stderr.log >&2; exit 1; fi
        exit 0
    else
        result=$?
    fi
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if [ "$result" -ne 3 ]; then cat actual.log stderr.log >&2; exit 1; fi  # 3: the port was taken
done
echo "no free port" >&2
exit 1
