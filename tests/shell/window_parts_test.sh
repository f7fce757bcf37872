#!/bin/sh
# Under a real X server (run through xvfb-run): on the GPU renderer a small
# layer crosses the scene in many steps, each frame drawn again only where it
# changed; once the window's swaps are seen not to wait for the display, only
# that part of the window is brought up to date. The window must show the
# whole scene all the same: the layer where it stopped, the scene wherever it
# passed. Every pixel is read back from the X server.
# Usage: window_parts_test.sh path/to/velmora path/to/window_pixels
set -u
test=window_parts_test
renderer=gpu
. "$(cd "$(dirname "$0")" && pwd)/window_pixels.sh"
make_game "$1" "$2"
printf '[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\n' >system.ini
# The scene: red, green, blue and yellow quarters.
write_scene '((255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0))[(x >= 160) + 2 * (y >= 120)]'
# A white mark goes right across the top quarters 16 pixels a step, then
# down, and left across the bottom ones, to rest at (8, 180).
{
    printf '[lyc id=bg file=scene.png]\n[lyc id=mark width=16 height=16 color=0xffffff]\n'
    printf '[lyprop id=mark left=8 top=40]\n[trans type=0]\n'
    for x in $(seq 24 16 296); do printf '[lyprop id=mark left=%d]\n[trans type=0]\n[wait time=30]\n' "$x"; done
    printf '[lyprop id=mark top=180]\n[trans type=0]\n[wait time=30]\n'
    for x in $(seq 280 -16 8); do printf '[lyprop id=mark left=%d]\n[trans type=0]\n[wait time=30]\n' "$x"; done
    printf '[lua]\nio.open("ready", "w"):close()\n[/lua]\n[@]\n'
} >main.iet

start_game
# X reads back only what lies on the screen.
xdotool windowmove "$(window)" 0 0
# Every pixel: the scene wherever the mark passed, the mark where it stopped.
expect_picture '(255, 255, 255) if 8 <= x < 24 and 180 <= y < 196 else
    ((255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0))[(x >= 160) + 2 * (y >= 120)]'
