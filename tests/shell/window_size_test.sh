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
# Up to 20 s: a loaded machine can take long to start the program.
for attempt in $(seq 80); do
    window=$(xdotool search --class Velmora 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.25
done
geometry=$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/ *Geometry: //p')
echo "window $window: $geometry"
[ "$geometry" = "640x480" ]
