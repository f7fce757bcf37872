#!/bin/sh
# Under a real X server (run through xvfb-run): a script that never waits
# answers the window manager's ping and can still be closed as a window
# manager closes a window, a script that calls itself stays bounded in
# memory, and a signal ends the program.
# Usage: close_test.sh path/to/velmora path/to/wm_request [memory bound in kB, 0: unchecked]
set -u
program="$1"
wm_request="$2"
bound="${3:-102400}"
failures=0
game=$(mktemp -d)
pid=""
export XDG_DATA_HOME="$(mktemp -d)"  # the save-signing key, never in the real home
trap 'kill -9 $pid 2>/dev/null; rm -rf "$game" "$XDG_DATA_HOME"' EXIT
cp "$program" "$game/velmora"
printf '[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\n' >"$game/system.ini"

check() {  # check NAME CONDITION...
    name="$1"; shift
    if "$@"; then echo "ok: $name"; else echo "FAILED: $name"; failures=$((failures + 1)); fi
}

start() {  # start SCRIPT: runs the game with that boot script; sets pid and window
    kill -9 "$pid" 2>/dev/null
    rm -f "$game/ready"
    # The script says when it runs: by then the window is the one that stays
    # (the GPU renderer makes the game window again, drawable by OpenGL, once
    # it has first appeared, which a loaded machine may take seconds to do).
    printf '[lua]\nfunction ready() io.open("%s/ready", "w"):close() end\n[/lua]\n[calllua function=ready]\n' \
        "$game" >"$game/main.iet"
    printf "$1" >>"$game/main.iet"
    "$game/velmora" 2>"$game/err" &
    pid=$!
    window=""
    for attempt in $(seq 1 400); do
        [ -e "$game/ready" ] && break
        sleep 0.1
    done
    # both: the GPU renderer's hidden context window has the same process
    [ -e "$game/ready" ] && window=$(xdotool search --all --pid "$pid" --class Velmora 2>/dev/null | tail -n 1)
    [ -n "$window" ]
}

ended() {  # ended: the program is gone within 20 seconds; sets status
    for attempt in $(seq 1 80); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"; status=$?
            return 0
        fi
        sleep 0.25
    done
    kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null  # no program outlives its check
    return 1
}

# A jump loop: the window's close request ends the frame, the loop closes the
# window and the program ends normally.
check "a jump loop opens its window" start '*a\n[jump label=a]\n'
sleep 1.5  # well into a frame that never waits
check "the busy program answers the window manager's ping" "$wm_request" ping "$window"
check "the close request is sent" "$wm_request" close "$window"
check "the jump loop ends on the close request" ended
check "... with status 0 (got ${status:-none})" [ "${status:-1}" -eq 0 ]

# A call loop is refused past the depth limit and then jumps for ever at that
# depth: its memory stays bounded, and it too can be closed. The bound is the
# script's: the software renderer keeps the GPU driver's own 75 MB out of it.
printf 'FORCE_SOFTWARE_RENDER=1\n' >>"$game/system.ini"
check "a call loop opens its window" start '*a\n[call label=a]\n[jump label=a]\n'
sleep 2
rss=$(sed -n 's/^VmRSS:[^0-9]*\([0-9]*\).*/\1/p' "/proc/$pid/status")
echo "call loop resident: ${rss:-?} kB"
if [ "$bound" -gt 0 ]; then
    check "the call loop stays under $bound kB" [ "${rss:-999999}" -lt "$bound" ]
fi
check "the close request is sent" "$wm_request" close "$window"
check "the call loop ends on the close request" ended
check "... with status 0 (got ${status:-none})" [ "${status:-1}" -eq 0 ]

# A termination signal closes even a busy program as its close button does.
check "a third loop opens its window" start '*a\n[jump label=a]\n'
kill -TERM "$pid"
check "SIGTERM ends the jump loop" ended
check "... with status 0 (got ${status:-none})" [ "${status:-1}" -eq 0 ]

[ "$failures" -eq 0 ]
