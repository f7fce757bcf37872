#!/bin/sh
# A game whose "httpget" or "unison" waits on the network: for a server
# name that the name server never answers for, or (a folder with
# main.iet.in) redirected by the raw peer (SERVER) to a listener whose
# connect never completes (STUCK). The window goes on, and a SIGTERM sent
# while the request waits ends the game with its saves within 2 seconds.
# Runs in a network and mount namespace of its own, whose /etc/resolv.conf
# names 127.0.0.1, where a socket takes queries and never answers (skipped,
# exit 77, where no such namespace may be made). Arguments: the engine binary
# and a game folder whose script's first tag is the request.
set -eu
engine="$1"; game="$2"
if [ -z "${VELMORA_OWN_NETWORK:-}" ]; then
    if ! unshare -mn true 2>/dev/null; then echo "no network namespace may be made here" >&2; exit 77; fi
    VELMORA_OWN_NETWORK=1 exec unshare -mn sh "$0" "$@"
fi
mount --make-rprivate /
ip link set lo up
games=$(cd "$(dirname "$0")" && pwd)
. "$games/game_copy.sh"
printf 'nameserver 127.0.0.1\noptions timeout:10 attempts:2\n' >resolv.conf
mount --bind resolv.conf /etc/resolv.conf
timeout 60 python3 -u -c '
import socket, time
silent = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
silent.bind(("127.0.0.1", 53))
print("ready")
time.sleep(60)' >dns.txt 2>&1 &
dns=$!
for i in $(seq 100); do [ -s dns.txt ] && break; sleep 0.1; done
if [ -f main.iet.in ]; then
    mkdir peer
    timeout 60 python3 -u "$games/../fixtures/net/raw_server.py" peer >port.txt 2>/dev/null &
    # A queue of one place, taken: a further connect is neither taken nor refused.
    timeout 60 python3 -u -c '
import socket, time
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(0)
filler = socket.create_connection(listener.getsockname())
print(listener.getsockname()[1])
time.sleep(60)' >stuck.txt 2>&1 &
    for i in $(seq 100); do [ -s port.txt ] && [ -s stuck.txt ] && break; sleep 0.1; done
    sed -e "s|SERVER|http://127.0.0.1:$(head -n 1 port.txt)|" -e "s|STUCK|$(head -n 1 stuck.txt)|" main.iet.in >main.iet
fi
./velmora >actual.log 2>stderr.log &
pid=$!
# The request is under way once its trace line is written (and the peer has
# it, when there is one); it then waits.
tries=0
until grep -q -e '\[httpget' -e '\[unison' actual.log 2>/dev/null && { [ ! -d peer ] || [ -f peer/request-1.bin ]; }; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then echo "the engine never reached its request" >&2; kill -9 "$pid"; exit 1; fi
    sleep 0.1
done
sleep 0.5
start=$(date +%s%N)
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
took=$(( ($(date +%s%N) - start) / 1000000 ))
kill "$dns" 2>/dev/null || true
if [ "$status" -ne 0 ] || [ "$took" -ge 2000 ] || [ ! -f system.dat ] || grep -q 'trophy' actual.log; then
    echo "exit $status after $took ms" >&2
    cat actual.log stderr.log >&2
    exit 1
fi
