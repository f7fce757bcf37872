#!/bin/sh
# Under a real X server (run through xvfb-run): on the GPU renderer small
# layers cross the scene in many steps, each frame drawn again only where it
# changed; once the window's swaps are seen not to wait for the display, only
# that part of the window is brought up to date. The window must show the
# whole scene all the same: the layers where they stopped, the scene wherever it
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
# Two white marks cross the window along its edges, 16 pixels a step: one
# right along the top, to rest in the top right corner, then the other left
# along the bottom, to rest in the bottom left corner. A part that touches
# an edge is cut there, so its first or last row or column is one a mark
# changed: a part shown a row or a column short leaves a mark without it.
{
    printf '[lyc id=bg file=scene.png]\n'
    printf '[lyc id=top width=16 height=16 color=0xffffff]\n[lyc id=bottom width=16 height=16 color=0xffffff]\n'
    printf '[lyprop id=bottom left=304 top=224]\n[trans type=0]\n'
    step() { printf '[lyprop id=%s left=%d]\n[trans type=0]\n[wait time=30]\n' "$1" "$2"; }
    for x in $(seq 16 16 304); do step top "$x"; done
    for x in $(seq 288 -16 0); do step bottom "$x"; done
    printf '[lua]\nio.open("ready", "w"):close()\n[/lua]\n[@]\n'
} >main.iet

start_game
# X reads back only what lies on the screen.
xdotool windowmove "$(window)" 0 0
# Every pixel: the scene wherever the marks passed, the marks where they stopped.
expect_picture '(255, 255, 255) if (x >= 304 and y < 16) or (x < 16 and y >= 224) else
    ((255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0))[(x >= 160) + 2 * (y >= 120)]'
