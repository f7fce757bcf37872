#!/bin/sh
# Under a real X server (run through xvfb-run): a resizable 320 x 240 game
# window grown to 640 x 480 and then to 800 x 480 shows its scene scaled and
# centred, with black bars at the sides that are left over. The pixels are
# read back from the X server, on each renderer named after the two programs
# ("gpu", and "software" through "-fsr").
# Usage: window_resize_test.sh path/to/velmora path/to/window_pixels RENDERER...
set -u
test=window_resize_test
renderer=""
. "$(cd "$(dirname "$0")" && pwd)/window_pixels.sh"
make_game "$1" "$2"
shift 2
renderers="$*"
printf '[WINDOWS]\nWIDTH=320\nHEIGHT=240\nRESIZABLE=1\nCHARSET=UTF-8\n' >system.ini
# The scene: red on the left half, blue on the right. The script says when
# it rests, by then the window is the one that stays.
write_scene '(0, 0, 255) if x >= 160 else (255, 0, 0)'
printf '[lyc id=bg file=scene.png]\n[trans type=0]\n[lua]\nio.open("ready", "w"):close()\n[/lua]\n[@]\n' >main.iet

for renderer in $renderers; do
    switch=""
    [ "$renderer" = software ] && switch=-fsr
    # shellcheck disable=SC2086  # no switch, or one
    start_game $switch
    # X reads back only what lies on the screen.
    xdotool windowmove "$(window)" 0 0
    expect "10 10 FF0000 300 230 0000FF"
    # Twice the size: the scene fills the window.
    xdotool windowsize "$(window)" 640 480
    expect "20 20 FF0000 300 240 FF0000 340 240 0000FF 630 470 0000FF"
    # Wider than the scene's shape: scaled by 2 and centred, bars of 80.
    xdotool windowsize "$(window)" 800 480
    expect "40 240 000000 90 240 FF0000 710 240 0000FF 760 240 000000"
    kill "$pid"
    wait "$pid" 2>/dev/null
    pid=""
done
