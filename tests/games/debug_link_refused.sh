#!/bin/sh
# The debugger link's objects as another program or user may leave them, in
# a /dev/shm of the test's own: semaphore files left empty (a crashed tool),
# a section every user may write, another user's section (only as root),
# and a section the tool makes smaller while the game uses it. Each time the
# game goes on without the link, says why once on standard error, and a
# SIGTERM closes it with its saves and status 0. Runs in a mount namespace
# of its own (skipped, exit 77, where none may be made).
# Arguments: the engine binary, the stand-in tool and this test's game folder.
set -eu
engine="$1"; tool="$2"; game="$3"
if [ -z "${VELMORA_OWN_MOUNTS:-}" ]; then
    own="-m"; [ "$(id -u)" -eq 0 ] || own="-rm"
    if ! unshare $own true 2>/dev/null; then echo "no mount namespace may be made here" >&2; exit 77; fi
    VELMORA_OWN_MOUNTS=1 exec unshare $own sh "$0" "$@"
fi
games=$(cd "$(dirname "$0")" && pwd)
mount -t tmpfs -o mode=1777 tmpfs /dev/shm
. "$games/game_copy.sh"
section=/dev/shm/Velmora_Debug_map
failed=0

# Waits up to 20 s for a line matching $2 in file $1 while process $3 (when
# given) lives; false when none came.
await() {
    tries=0
    until grep -q "$2" "$1" 2>/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -le 400 ] && { [ -z "${3:-}" ] || kill -0 "$3" 2>/dev/null; } || return 1
        sleep 0.05
    done
}

# check CASE WHY: plays the game against the objects made, and fails the
# case unless the game said why (once) and closed with its saves.
check() {
    rm -f saveg.dat system.dat autosave.dat stderr.log
    ./velmora >actual.log 2>stderr.log &
    pid=$!
    if [ -n "${shrink:-}" ]; then
        await tool.log 'a frame' "$pid" && truncate -s 0 "$section"
    fi
    await stderr.log 'The debugger link' "$pid" || true
    sleep 0.5  # frames that would write to the link
    kill -TERM "$pid" 2>/dev/null || true
    status=0
    wait "$pid" || status=$?
    said=$(grep -c 'The debugger link' stderr.log || true)
    if [ "$status" -ne 0 ] || [ "$said" -ne 1 ] || ! grep -qxF "$2" stderr.log || [ ! -f saveg.dat ] ||
        ! sh "$games/saved_at_close.sh" 2>/dev/null; then
        echo "debug_link_refused ($1): exit $status, said $said times; standard error:" >&2
        cat stderr.log >&2
        failed=1
    fi
    rm -f /dev/shm/Velmora_Debug_map /dev/shm/sem.Velmora_Debug_server /dev/shm/sem.Velmora_Debug_client
}

# The stand-in tool's objects, made as a tool makes them (mode 0600).
start_tool() {
    "$tool" 65536 >tool.log &
    toolpid=$!
    await tool.log '^ready$' "$toolpid" || { echo "the tool did not start" >&2; kill "$toolpid"; exit 1; }
}
stop_tool() {
    kill "$toolpid" 2>/dev/null || true
    wait "$toolpid" 2>/dev/null || true
}
not_used() { echo "The debugger link is not used, since $1: the game goes on without it."; }

truncate -s 4096 "$section"
chmod 600 "$section"
for end in server client; do : >/dev/shm/sem.Velmora_Debug_$end; chmod 600 /dev/shm/sem.Velmora_Debug_$end; done
check "empty semaphore files" "$(not_used "/dev/shm/sem.Velmora_Debug_server is empty")"

start_tool
chmod 666 "$section"
check "a section every user may write" "$(not_used "$section has a mode other than 0600")"
stop_tool

start_tool
if chown 65534 "$section" 2>/dev/null; then
    check "another user's section" "$(not_used "$section belongs to another user")"
fi
stop_tool

start_tool
shrink=1 check "a section made smaller" \
    "The debugger link is no longer used, since $section was made smaller than the 65536 bytes mapped of it: the game goes on without it."
stop_tool
exit "$failed"
