#!/bin/sh
# A SIGTERM while "unison" waits for a server that never answers is acted on
# at once, as at a busy script: the exchange stops with a line that says so
# and the game closes with its saves, long before the 30 s stall limit.
# Arguments: the engine binary and the unison_signal game folder.
set -eu
engine="$1"; game="$2"
games=$(cd "$(dirname "$0")" && pwd)
. "$games/game_copy.sh"
mkdir peer
timeout 60 python3 -u "$games/../fixtures/save/unison_server.py" peer silent file OK, >port.txt 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
for i in $(seq 100); do [ -s port.txt ] && break; sleep 0.1; done
sed "s|SERVER|http://127.0.0.1:$(head -n 1 port.txt)|" main.iet.in >main.iet
./velmora >actual.log 2>stderr.log &
pid=$!
# The exchange runs once its trace line is written and the peer has the request.
tries=0
until grep -q '\[unison' actual.log 2>/dev/null && [ -f peer/request-1.bin ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then echo "the engine never reached its unison" >&2; kill -9 "$pid"; exit 1; fi
    sleep 0.1
done
kill -TERM "$pid"
start=$(date +%s)
status=0
wait "$pid" || status=$?
took=$(( $(date +%s) - start ))
if [ "$status" -ne 0 ] || [ "$took" -gt 10 ] || ! grep -q 'サーバとの通信中に問題が発生しました stopped: the game is closing$' actual.log ||
    [ ! -f system.dat ]; then
    echo "exit $status after ${took} s" >&2
    cat actual.log stderr.log >&2
    exit 1
fi
