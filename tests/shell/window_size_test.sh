#!/bin/sh
# Under a real X server (run through xvfb-run): the game window has the
# client size that "system.ini" asks for. Usage: window_size_test.sh path/to/velmora
set -u
game=$(mktemp -d)
pid=""
export XDG_DATA_HOME="$(mktemp -d)"  # the save-signing key, never in the real home
trap 'kill -9 $pid 2>/dev/null; rm -rf "$game" "$XDG_DATA_HOME"' EXIT
cp "$1" "$game/velmora"
printf '[WINDOWS]\nWIDTH=640\nHEIGHT=480\nCHARSET=UTF-8\n' >"$game/system.ini"
# The boot script keeps the engine busy, so the window stays while it is
# measured. It says when it runs: by then the window is the one that stays
# (the GPU renderer makes the game window again, drawable by OpenGL, once it
# has first appeared, which a loaded machine may take seconds to do).
printf '[lua]\nio.open("%s/ready", "w"):close()\nwhile true do end\n[/lua]\n' "$game" >"$game/main.iet"
"$game/velmora" 2>/dev/null &
pid=$!
for attempt in $(seq 400); do
    [ -e "$game/ready" ] && break
    sleep 0.1
done
window=$(xdotool search --class Velmora 2>/dev/null | tail -n 1)
geometry=$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/ *Geometry: //p')
echo "window $window: $geometry"
[ "$geometry" = "640x480" ]
