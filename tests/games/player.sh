# The player of a whole-game test under a real X server, for drive.sh
# (". "$1/player.sh""): it follows the engine's log to know where the game
# stands and gives real input through the X server (xdotool), which SDL
# reads as a player's keys and mouse.

# reached TEXT [SECONDS]: waits until the log holds TEXT (a fixed string), 20 s at most.
reached() {
    tries=$(( ${2:-20} * 20 ))
    while [ "$tries" -gt 0 ]; do
        grep -qF -- "$1" actual.log 2>/dev/null && return 0
        tries=$((tries - 1))
        sleep 0.05
    done
    echo "player: the game never reached: $1" >&2
    return 1
}

# count TEXT: how many log lines hold TEXT.
count() { grep -cF -- "$1" actual.log 2>/dev/null || true; }

# reached_again TEXT N: waits until the log holds TEXT in more than N lines.
reached_again() {
    tries=400
    while [ "$tries" -gt 0 ]; do
        [ "$(count "$1")" -gt "$2" ] && return 0
        tries=$((tries - 1))
        sleep 0.05
    done
    echo "player: the game never reached again: $1" >&2
    return 1
}

# game_window: the game's window, focused (the same one twice a little
# apart: the GPU renderer makes its window again just after it appears).
game_window() {
    window=""
    for attempt in $(seq 60); do
        found=$(xdotool search --onlyvisible --class Velmora 2>/dev/null | tail -n 1)
        [ -n "$found" ] && [ "$found" = "$window" ] && break
        window="$found"
        sleep 0.25
    done
    [ -n "$window" ] || { echo "player: no game window" >&2; return 1; }
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
}

# settle: a few frames for the engine to take the last input in.
settle() { sleep 0.3; }

# press KEY...: keys as the keyboard gives them (xdotool key names).
press() { xdotool key --delay 80 "$@"; settle; }

# click X Y [BUTTON]: the pointer moved to the logical pixel and a button pressed and released.
click() {
    xdotool mousemove --window "$window" "$1" "$2"
    sleep 0.1
    xdotool click "${3:-1}"
    settle
}

# title: the game window's title.
title() { xdotool getwindowname "$window"; }

# named TITLE: the window of that title (a message box), focused; 10 s at most.
named() {
    for attempt in $(seq 100); do
        for found in $(xdotool search --onlyvisible --name . 2>/dev/null); do
            if [ "$(xdotool getwindowname "$found" 2>/dev/null)" = "$1" ]; then
                xdotool windowfocus --sync "$found" 2>/dev/null || xdotool windowfocus "$found"
                return 0
            fi
        done
        sleep 0.1
    done
    echo "player: no window named $1" >&2
    return 1
}

# shoot NAME: save/NAME.png of what the player sees now, taken by the game's
# camera (player_camera.lua, a frame hook the game has started).
shoot() {
    echo "$1" >shot.request.tmp && mv shot.request.tmp shot.request
    for i in $(seq 200); do [ -f "save/$1.png" ] && return 0; sleep 0.05; done
    echo "player: no capture $1" >&2; return 1
}
