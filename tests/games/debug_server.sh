#!/bin/sh
# The debug web server in a running game, driven from outside with curl and
# raw sockets (the game folder's drive.py) until posted Lua ends the game.
# Arguments: the engine binary and a debug server game folder. In the folder,
# "descriptor_limit" runs the engine with that many descriptors at most, and
# "namespace" runs the whole test in a network of its own that has the
# address 192.0.2.1 besides loopback, reachable from nowhere else (skipped,
# exit 77, where no such network may be made).
set -eu
engine="$1"; game="$2"
if [ -f "$game/namespace" ] && [ -z "${VELMORA_OWN_NETWORK:-}" ]; then
    if ! unshare -n true 2>/dev/null; then echo "no network namespace may be made here" >&2; exit 77; fi
    VELMORA_OWN_NETWORK=1 exec unshare -n sh "$0" "$@"
fi
if [ -n "${VELMORA_OWN_NETWORK:-}" ]; then
    ip link set lo up
    ip addr add 192.0.2.1/32 dev lo
fi
games=$(cd "$(dirname "$0")" && pwd)
. "$games/game_copy.sh"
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
    (if [ -f descriptor_limit ]; then ulimit -n "$(cat descriptor_limit)"; fi; exec ./velmora) >actual.log 2>stderr.log &
    pid=$!
    if PYTHONPATH="$games" PYTHONDONTWRITEBYTECODE=1 python3 drive.py "$port" "$pid"; then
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
