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
game=$(mktemp -d)
pid=""
export XDG_DATA_HOME="$(mktemp -d)"  # the save-signing key, never in the real home
trap 'kill -9 $pid 2>/dev/null; rm -rf "$game" "$XDG_DATA_HOME"' EXIT
cp "$1" "$game/velmora"
pixels="$2"
shift 2
renderers="$*"
cd "$game"
printf '[WINDOWS]\nWIDTH=320\nHEIGHT=240\nRESIZABLE=1\nCHARSET=UTF-8\n' >system.ini
# The scene: red on the left half, blue on the right. The script says when
# it rests, by then the window is the one that stays.
python3 - <<'PY'
import struct, zlib
def chunk(tag, body):
    return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))
row = b"\0" + b"\xff\x00\x00" * 160 + b"\x00\x00\xff" * 160
with open("scene.png", "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 320, 240, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * 240)) + chunk(b"IEND", b""))
PY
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
