#!/bin/sh
# Under a real X server (run through xvfb-run) with a window manager: the
# "exec" tag's full screen (under evilwm, which speaks the EWMH full-screen
# state) and minimise (under twm, which iconifies as ICCCM asks) change the
# game window's state and bring it back, and Lua's writeClipboard puts the
# Shift_JIS script's text on the X clipboard as UTF-8.
# The game waits at each step until this script, having seen the state it
# expects, makes the file the step names; and it says when its script runs:
# by then its window is the one that stays (the GPU renderer makes the game
# window again, drawable by OpenGL, once it has first appeared, which a
# loaded machine may take seconds to do), and only that window is looked at.
# Usage: exec_window_test.sh path/to/velmora
set -u
game=$(mktemp -d)
pid=""
wm=""
export XDG_DATA_HOME="$(mktemp -d)"  # the save-signing key, never in the real home
trap 'kill -9 $pid $wm 2>/dev/null; rm -rf "$game" "$XDG_DATA_HOME"' EXIT
cp "$1" "$game/velmora"
cd "$game"
printf '[WINDOWS]\nWIDTH=320\nHEIGHT=240\n' >system.ini
printf 'TitleFont "fixed"\nResizeFont "fixed"\nMenuFont "fixed"\nIconFont "fixed"\nIconManagerFont "fixed"\n' >twmrc
# The first lines of each script: the file "ready" made once it runs.
ready() { printf '[lua]\nfunction ready() io.open("%s/ready", "w"):close() end\n[/lua]\n[calllua function=ready]\n' "$game"; }

# A step: the tag, then a wait until the file "goN" exists.
step() {
    printf '%s\n*wait%s\n[wait time=50]\n[var name=go system=file_exists file=go%s]\n' "$1" "$2" "$2"
    printf '[if estimate="$go==0"][jump label=wait%s][/if]\n' "$2"
}

# Says too whether the game still runs, its windows and what it wrote.
fail() {
    echo "exec_window_test: $*" >&2
    alive=$(kill -0 "$pid" 2>/dev/null && echo "runs" || echo "has ended")
    echo "exec_window_test: the game $alive; its windows: $(xdotool search --all --pid "$pid" 2>/dev/null | tr '\n' ' ')" >&2
    tail -n 20 game.log >&2 2>/dev/null
    exit 1
}

# Polls up to 40 s (a loaded machine is slow) until the command succeeds.
until_true() {
    for attempt in $(seq 160); do
        if eval "$1"; then return 0; fi
        sleep 0.25
    done
    return 1
}

# The game window: the GPU renderer's hidden context window, of the same
# process and class, comes before it.
window() { xdotool search --all --pid "$pid" --class Velmora 2>/dev/null | tail -n 1; }
geometry() { xdotool getwindowgeometry "$(window)" 2>/dev/null | sed -n 's/ *Geometry: //p'; }
states() { w=$(window); [ -n "$w" ] && xprop -id "$w" WM_STATE _NET_WM_STATE 2>/dev/null; }

run() {  # the window manager's command line
    $1 >/dev/null 2>&1 &
    wm=$!
    rm -f go* ready
    ./velmora >game.log 2>&1 &
    pid=$!
    until_true '[ -e ready ]' || fail "the game's script never ran"
}

finish() {
    until_true '! kill -0 $pid 2>/dev/null' || fail "the game did not end"
    kill $wm 2>/dev/null
    wait $wm 2>/dev/null
}

# テキスト in Shift_JIS, inside a Shift_JIS script.
{
    ready
    printf '[lua]\nfunction copy(e) e:writeClipboard("\203\145\203\114\203\130\203\147") end\n[/lua]\n'
    step '[calllua function=copy]' 1
    step '[exec command=fullscreen]' 2
    step '[exec command=fullscreen]' 3
} >main.iet
run "evilwm -fn fixed"
until_true '[ "$(geometry)" = "320x240" ]' || fail "no game window"
until_true '[ "$(xclip -o -selection clipboard 2>/dev/null)" = "テキスト" ]' ||
    fail "the clipboard holds '$(xclip -o -selection clipboard 2>/dev/null)'"
touch go1
until_true '[ "$(geometry)" = "800x600" ] && states | grep -q _NET_WM_STATE_FULLSCREEN' ||
    fail "not full screen: $(geometry), $(states)"
touch go2
until_true '[ "$(geometry)" = "320x240" ] && ! states | grep -q _NET_WM_STATE_FULLSCREEN' ||
    fail "full screen stays: $(geometry), $(states)"
touch go3
finish

{
    ready
    step '' 1  # until the window manager has taken the window
    step '[exec command=minimize]' 2
    step '[exec command=minimize]' 3
} >main.iet
run "twm -f $game/twmrc"
until_true 'states | grep -q "window state: Normal"' || fail "no game window: $(states)"
touch go1
until_true 'states | grep -q "window state: Iconic"' || fail "not minimised: $(states)"
touch go2
until_true 'states | grep -q "window state: Normal"' || fail "not restored: $(states)"
touch go3
finish
echo "exec_window_test: full screen, minimise and the clipboard came and went as asked"
