#!/bin/sh
# Whatever ends the game under a real X server ends it through its close
# path: the close's saves (autosave.dat, saveg.dat, and system.dat with the
# full-screen state at exit), then exit status 0. One case per run:
#   display_lost      the X server is killed under the game
#   window_destroyed  another program destroys the game's window
#   window_destroyed_wm  the same under a reparenting window manager
#                     (evilwm), which SDL's own hide would wait on
#   alt_enter         81 Alt+Enter presses 10 ms apart (enough for each
#                     toggle waiting on the window system to show), then
#                     SIGTERM at once, toggles still pending; with no window
#                     manager to make the window full screen, the game never
#                     says it is
#   alt_enter_wm      the same under a window manager (evilwm), which does
#   full_disk         SIGTERM while the box of a failed save is up, under
#                     "ulimit -f 0": the saves at exit fail too, and are
#                     logged; no second box waits for a player
#   resize_storm      another client resizes the window back to back
#                     (400x300 and 480x360): the script goes on meanwhile,
#                     then SIGTERM, the storm still raging
#   resize_storm_software  the same on the software renderer
#   resize_storm_crossing  the same with the window at (0,0) of the 800x600
#                     screen, so that each resize takes the pointer (at the
#                     screen's middle) in or out of it: SDL asks the X server
#                     about each crossing and each change of the keys' state
#   resize_storm_crossing_software  the same on the software renderer
#   resize_storm_synced  on a 1024x768 screen, the window at (100,100)
#                     resized to 300x200 and 900x400 in turn, each resize
#                     waited for (another crossing of the pointer)
#   resize_storm_xdotool  six xdotool runs of 6,000 resizes each (400x300
#                     and 480x360), again and again, the window at (0,0) of
#                     the 800x600 screen
#   resize_storm_synced_software_wm  under a window manager (evilwm), on
#                     the software renderer, a game that may be resized (the
#                     window manager holds a fixed one to its size) at
#                     (80,60) of the 800x600 screen, resized as in
#                     resize_storm_synced
# Each case has an X server of its own (Xvfb), which it may kill.
# Usage: close_path.sh ENGINE WM_REQUEST GAME CASE
set -eu
engine=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); wm_request=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); game=$(cd "$3" && pwd); case="$4"
games=$(cd "$(dirname "$0")" && pwd)
. "$games/player.sh"
driver="close_path ($case)"
case "$case" in resize_storm_synced) screen=1024x768 ;; esac
. "$games/x_game.sh"
case "$case" in resize_storm_synced_software_wm) printf 'RESIZABLE=1\n' >>system.ini ;; esac
case "$case" in *_wm)
    evilwm -fn '*' >/dev/null 2>&1 &  # with no font named it ends at once
    others=$!
    sleep 0.3
    kill -0 "$others" 2>/dev/null || fail "evilwm did not stay up"
    ;;
esac
if [ "$case" = full_disk ]; then
    # No file may grow, the log's neither: it and standard error go through
    # a pipe. The box is shown (on the display), as a player would see it.
    unset VELMORA_NO_MESSAGEBOX
    touch save_first
    mkfifo log
    cat log >actual.log &
    (ulimit -f 0; exec ./velmora >log 2>&1) &
else
    switch=""
    case "$case" in *_software | *_software_wm) switch=-fsr ;; esac
    ./velmora $switch >actual.log 2>stderr.log &
fi
pid=$!

# place WINDOW X Y: the window moved there by another client, and seen
# there (a window manager's border may lie between).
place() {
    xdotool windowmove "$1" "$2" "$3"
    for attempt in $(seq 100); do
        x=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left X: *//p')
        [ "$x" -ge "$2" ] && [ "$x" -le $(($2 + 8)) ] && return 0
        sleep 0.05
    done
    fail "the window was not moved to ($2,$3)"
}

if [ "$case" != full_disk ]; then  # which waits in the box of its first save
    reached waiting || fail "the game never waited"
    window=$(xdotool search --all --pid "$pid" --class Velmora 2>/dev/null | tail -n 1)
    [ -n "$window" ] || fail "no game window"
fi
case "$case" in
display_lost)
    kill -9 "$server"
    ;;
window_destroyed | window_destroyed_wm)
    "$wm_request" destroy "$window" || fail "the window could not be destroyed"
    ;;
alt_enter | alt_enter_wm)
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    xdotool key --delay 10 $(for i in $(seq 81); do printf 'alt+Return '; done)
    kill -TERM "$pid" 2>/dev/null || fail "the game ended before the signal"
    ;;
full_disk)
    named "セーブエラー" || fail "no box for the failed save"
    kill -TERM "$pid"
    ;;
resize_storm*)
    storm=""
    case "$case" in
    resize_storm_synced) place "$window" 100 100 ;;
    resize_storm_synced_software_wm) place "$window" 80 60 ;;
    resize_storm_crossing* | resize_storm_xdotool) place "$window" 0 0 ;;
    esac
    case "$case" in
    resize_storm_synced*)
        "$wm_request" resize "$window" 60 300x200 900x400 sync &
        storm=$!
        ;;
    resize_storm_xdotool)
        sizes=$(for i in $(seq 3000); do printf 'windowsize %s 400 300 windowsize %s 480 360 ' "$window" "$window"; done)
        for run in 1 2 3 4 5 6; do
            (while :; do xdotool $sizes 2>/dev/null; done) &
            storm="$storm $!"
        done
        ;;
    *)
        "$wm_request" resize "$window" 60 &
        storm=$!
        ;;
    esac
    others="$others $storm"
    # Frames come, and with them script steps: a few ticks once the storm
    # has raged for a second (the events it sent are read by then).
    sleep 1
    reached_again tick $(($(count tick) + 2)) || fail "the script stood still while another client resized the window"
    kill -0 $storm 2>/dev/null || fail "the storm ended before the script went on"
    kill -TERM "$pid"
    ;;
esac
ended 10 || fail "the game did not end within 10 s"
[ "$status" -eq 0 ] || fail "the game ended with status $status"
case "$case" in
full_disk)
    grep -q "^autosave.dat: the save file could not be written" actual.log || fail "the failed autosave is not logged"
    ;;
*)
    [ -f autosave.dat ] && [ -f saveg.dat ] || fail "autosave.dat and saveg.dat were not written"
    sh "$games/saved_at_close.sh" || fail "system.dat holds no full-screen state at exit"
    ;;
esac
case "$case" in
alt_enter_wm) grep -q "the window changed: full screen 1" actual.log || fail "no Alt+Enter reached the game" ;;
alt_enter)
    ! grep -q "the window changed" actual.log || fail "the game said it was full screen, with no window manager to make it so"
    ;;
esac
echo "close_path ($case): the game ended through its close path"
