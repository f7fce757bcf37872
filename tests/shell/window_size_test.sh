#!/bin/sh
# Under a real X server (run through xvfb-run): the game window has the
# client size that "system.ini" asks for. Usage: window_size_test.sh path/to/velmora
set -u
game=$(mktemp -d)
pid=""
trap 'kill -9 $pid 2>/dev/null; rm -rf "$game"' EXIT
cp "$1" "$game/velmora"
printf '[WINDOWS]\nWIDTH=640\nHEIGHT=480\nCHARSET=UTF-8\n' >"$game/system.ini"
# The boot script keeps the engine busy, so the window stays while it is measured.
printf '[lua]\nwhile true do end\n[/lua]\n' >"$game/main.iet"
"$game/velmora" 2>/dev/null &
pid=$!
window=""
# Up to 20 s: a loaded machine can take long to start the program. The same
# window twice, half a second apart: the GPU renderer makes the game window
# again, drawable by OpenGL, just after it first appears.
for attempt in $(seq 40); do
    found=$(xdotool search --class Velmora 2>/dev/null | tail -n 1)
    [ -n "$found" ] && [ "$found" = "$window" ] && break
    window="$found"
    sleep 0.5
done
geometry=$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/ *Geometry: //p')
echo "window $window: $geometry"
[ "$geometry" = "640x480" ]
