#!/bin/sh
# "unison" against a server that sends a save without end, or announces one
# of 1.5 GB, into a save folder on a 96 MiB file system of its own, and
# under a small limit of the file size: each download stops with a line that
# says why, the disk keeps its reserve, no temporary file is left and the old
# save stays. Runs in a mount namespace of its own (skipped, exit 77, where
# none may be made). Arguments: the engine binary and the unison_bounds folder.
set -eu
engine="$1"; game="$2"
if [ -z "${VELMORA_OWN_MOUNTS:-}" ]; then
    if ! unshare -m true 2>/dev/null; then echo "no mount namespace may be made here" >&2; exit 77; fi
    VELMORA_OWN_MOUNTS=1 exec unshare -m sh "$0" "$@"
fi
games=$(cd "$(dirname "$0")" && pwd)
. "$games/game_copy.sh"
mkdir save peer
mount -t tmpfs -o size=96m tmpfs save
trap 'umount save; rm -rf "$work"' EXIT
printf 'old save' >save/a.dat
touch -d @200 save/a.dat
failed=0

# run DOWN-MODE FILE-SIZE-LIMIT EXPECTED: one game against a fresh server.
run() {
    timeout 60 python3 -u "$games/../fixtures/save/unison_server.py" peer OK,300 "$1" OK, >port.txt 2>/dev/null &
    server=$!
    for i in $(seq 100); do [ -s port.txt ] && break; sleep 0.1; done
    sed "s|SERVER|http://127.0.0.1:$(head -n 1 port.txt)|" main.iet.in >main.iet
    status=0
    (if [ "$2" != none ]; then ulimit -f "$2"; fi; exec timeout 60 ./velmora) >actual.log 2>stderr.log || status=$?
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    rm -f port.txt
    free=$(df -k --output=avail save | tail -n 1)
    left=$(ls save | grep -v -x -e a.dat -e saveg.dat -e system.dat || true)
    if [ "$status" -ne 0 ] || ! grep -q "サーバとの通信中に問題が発生しました $3\$" actual.log ||
        [ "$(cat save/a.dat)" != "old save" ] || [ -n "$left" ] || [ "$free" -lt 65536 ]; then
        echo "unison_bounds $1 (file size limit $2): exit $status, $free KiB free, left: $left" >&2
        cat actual.log stderr.log >&2
        failed=1
    fi
}
run endless none "(392,0) the download would leave less than 64 MiB free on its disk"
run large none "(392,0) the download would leave less than 64 MiB free on its disk"
run endless 1024 "(393,0) the download would pass the largest file this process may write"
exit "$failed"
