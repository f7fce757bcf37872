#!/bin/sh
# The game under a window manager that honours a window's size limits
# (openbox), as players run it, on the close_path game (which says when
# [var system=fullscreen] changes, and ticks while its script goes on):
#  - Alt+Enter: the window covers the screen, and the game says full screen
#    only once it does;
#  - the window manager taking full screen back (as its own key would): the
#    window has its size again, and the game says so;
#  - Alt+Enter twice more: full screen, then the window back at its size
#    and place, with its size limits again when it has any;
#  - a resize: a game that may be resized takes the new size, a fixed one
#    keeps its own;
#  - the close button, through the window manager (WM_DELETE_WINDOW): the
#    game ends with status 0 and its close's saves.
# Cases: fixed (a game of a fixed size, GPU renderer), resizable
# (RESIZABLE=1, software renderer).
# Usage: window_manager.sh ENGINE GAME CASE
set -eu
engine=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); game=$(cd "$2" && pwd); case="$3"
games=$(cd "$(dirname "$0")" && pwd)
. "$games/player.sh"
driver="window_manager ($case)"
. "$games/x_game.sh"
switch=""
if [ "$case" = resizable ]; then
    printf 'RESIZABLE=1\n' >>system.ini
    switch=-fsr
fi

openbox >/dev/null 2>&1 &
others=$!
for attempt in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
done
kill -0 "$others" 2>/dev/null || fail "openbox did not stay up"

./velmora $switch >actual.log 2>stderr.log &
pid=$!
reached waiting || fail "the game never waited"
game_window || fail "no game window"

# geometry: the window's place and size, "X Y WIDTHxHEIGHT".
geometry() {
    xwininfo -id "$window" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
                                  /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w "x" h}'
}
# becomes GEOMETRY WHAT: the window has that geometry (a shell pattern)
# within a few seconds.
becomes() {
    for attempt in $(seq 100); do
        case "$(geometry)" in $1) return 0 ;; esac
        sleep 0.05
    done
    fail "$2: the window is at $(geometry), not $1"
}
# says STATE N: the game has said full screen STATE N times.
says() { reached_again "the window changed: full screen $1" $(($2 - 1)) || fail "the game never said full screen $1"; }
toggle() { xdotool windowfocus --sync "$window" 2>/dev/null || true; xdotool key alt+Return; }

windowed=$(geometry)
toggle
says 1 1
said=$(geometry)
[ "$said" = "0 0 800x600" ] || fail "the game said full screen while its window was at $said, not covering the screen"

wmctrl -i -r "$window" -b remove,fullscreen
says 0 1
size=$(echo "$windowed" | cut -d' ' -f3)
becomes "* $size" "after the window manager took full screen back"  # still without its frame

toggle  # takes back the game's own full screen, which the window manager took back already
toggle
says 1 2
becomes "0 0 800x600" "in full screen again"
toggle
says 0 2
becomes "$windowed" "after leaving full screen"
if [ "$case" = fixed ]; then
    xprop -id "$window" WM_NORMAL_HINTS | tr -d '\n' | grep -q "minimum size: ${size%x*} by ${size#*x}.*maximum size: ${size%x*} by ${size#*x}" ||
        fail "the window left full screen without its size limits: $(xprop -id "$window" WM_NORMAL_HINTS)"
fi

xdotool windowsize "$window" 480 360
if [ "$case" = resizable ]; then
    becomes "$(echo "$windowed" | cut -d' ' -f1-2) 480x360" "resized"
else
    sleep 0.5
    becomes "$windowed" "a fixed window resized"
fi
reached_again tick $(($(count tick) + 1)) || fail "the script stood still"

wmctrl -i -c "$window"
ended 10 || fail "the game did not end within 10 s of the close button"
[ "$status" -eq 0 ] || fail "the game ended with status $status"
[ -f autosave.dat ] && [ -f saveg.dat ] || fail "autosave.dat and saveg.dat were not written"
sh "$games/saved_at_close.sh" || fail "system.dat holds no full-screen state at exit"
echo "window_manager ($case): full screen, resize and the close button work under openbox"
