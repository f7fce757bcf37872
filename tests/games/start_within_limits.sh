#!/bin/sh
# The game starts within a limit of the system and plays on the renderer it
# can have; a SIGTERM at its wait then closes it within 5 s with its saves
# and status 0. One limit per run:
#   threads N          at most N threads beside the main thread, the
#                      libraries' own too (the cap of tests/thread_refusal.h,
#                      counted as "ulimit -u" counts them: a player's own
#                      account under nproc 5, 8 and 9 leaves the game 4, 7
#                      and 8); the GPU renderer plays, with what the driver
#                      could be given; SETTING, when given, is the
#                      player's own LP_NUM_THREADS, one that holds no
#                      count (the driver keeps its own), which the engine
#                      fits all the same
#   address-space MIB  "ulimit -v" of MIB MiB: the GPU renderer plays where
#                      its driver has room, else the software renderer does,
#                      and standard error says why
# Nothing the game shows may be refused. Usage:
#   start_within_limits.sh ENGINE GAME threads N [SETTING] | address-space MIB
set -eu
engine="$1"; game="$2"; kind="$3"; value="$4"; setting="${5-}"
games=$(cd "$(dirname "$0")" && pwd)
case "$kind" in
threads)
    limit=""
    set -- env ${setting:+LP_NUM_THREADS="$setting"} LD_PRELOAD="$VELMORA_THREAD_REFUSAL" VELMORA_THREAD_CAP="$value" \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
    ;;
address-space)
    if ldd "$engine" | grep -Eq '(lib|clang_rt\.)[at]san'; then
        echo "skipped: a sanitizer's shadow memory takes more address space than any such limit leaves"
        exit 77
    fi
    limit="--address-space $value"
    set --
    ;;
esac
. "$games/game_copy.sh"
fail() {
    echo "start_within_limits ($kind $value${setting:+ $setting}): $1; the log and standard error:" >&2
    cat actual.log stderr.log >&2
    exit 1
}
sh prepare.sh "$games"
# shellcheck disable=SC2086  # the limit is words
python3 "$games/bounded_run.py" 30 900 $limit --signal-at playing_on --within 5 -- "$@" ./velmora ||
    fail "the engine went beyond its time"
[ "$(cat exit_status)" = 0 ] || fail "the engine ended with status $(cat exit_status)"
test -f autosave.dat && test -f saveg.dat || fail "the close's saves are missing"
sh "$games/saved_at_close.sh"
renderer=$(sed -n 's/^main\.iet([0-9]*): \([a-z]*\)_renderer$/\1/p' actual.log)
case "$kind $renderer" in
"threads gpu" | "address-space gpu") ;;
"address-space software")
    grep -q "no Direct3D 11 device: the address-space limit" stderr.log ||
        fail "the software renderer took over without saying why"
    ;;
*) fail "it played on the renderer \"$renderer\"" ;;
esac
if grep -v -e '_renderer$' -e ': playing_on$' actual.log >&2; then fail "something the game shows was refused"; fi
# The driver's thread count goes into the environment before any thread can read it.
if grep -F 'thread_refusal: LP_NUM_THREADS was set while' stderr.log >&2; then fail "the environment changed beside threads"; fi
