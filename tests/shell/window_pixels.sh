# Sourced by the tests that read a game window's pixels back from the X
# server (run through xvfb-run). They set $test (their name) and $renderer
# (the renderer being tried), and run the engine in the folder make_game makes.
tests=$(cd "$(dirname "$0")/.." && pwd)

# fail MESSAGE: ends the test.
fail() {
    echo "$test ($renderer): $*" >&2
    exit 1
}

window() { xdotool search --class Velmora 2>/dev/null | tail -n 1; }

# start_game [SWITCH...]: the engine in the background ($pid), once its
# script has written "ready": by then the window is the one that stays.
start_game() {
    rm -f ready
    ./velmora "$@" >/dev/null 2>&1 &
    pid=$!
    for attempt in $(seq 400); do
        [ -e ready ] && return 0
        sleep 0.1
    done
    fail "the game never came to rest"
}

# expect "X Y COLOUR ..." : polls up to 10 s until every point shows its colour.
expect() {
    points=""
    colours=""
    set -- $1
    while [ $# -ge 3 ]; do
        points="$points $1 $2"
        colours="$colours $3"
        shift 3
    done
    for attempt in $(seq 40); do
        # shellcheck disable=SC2086  # the words are the points
        got=$("$pixels" "$(window)" $points 2>/dev/null | tr '\n' ' ')
        [ "$got" = "${colours# } " ] && return 0
        sleep 0.25
    done
    fail "expected $colours at $points, the window shows $got"
}

# expect_picture PIXEL: polls up to 10 s until every pixel of the window has
# the colour (r, g, b) of the Python expression PIXEL of x and y.
expect_picture() {
    got="no capture"
    for attempt in $(seq 40); do
        if "$pixels" "$(window)" -o capture.ppm 2>/dev/null; then
            got=$(PYTHONPATH="$tests/games" python3 -B -c '
import sys
from captures import Capture
shown = Capture("capture.ppm")
pixel = eval("lambda x, y: (" + sys.argv[1] + ")")
width, height = shown.width, shown.height
wrong = [(x, y) for x, y, colour in shown.pixels() if colour != pixel(x, y)]
if wrong:
    print("%d of its %d pixels are not, the first at %s" % (len(wrong), width * height, wrong[0]))
else:
    print("ok")
' "$1")
            [ "$got" = ok ] && return 0
        fi
        sleep 0.25
    done
    fail "the window does not show the picture expected: $got"
}

# make_game path/to/velmora path/to/window_pixels: a game folder of the
# engine's own ($game), where the shell works from here on; at exit the
# engine run ($pid) ends and the folder goes.
make_game() {
    game=$(mktemp -d)
    pid=""
    export XDG_DATA_HOME="$(mktemp -d)"  # the save-signing key, never in the real home
    trap 'kill -9 $pid 2>/dev/null; rm -rf "$game" "$XDG_DATA_HOME"' EXIT
    cp "$1" "$game/velmora"
    pixels="$2"
    cd "$game"
}

# write_scene PIXEL: scene.png of 320 x 240, whose pixel (x, y) has the
# colour (r, g, b) of the Python expression PIXEL.
write_scene() {
    PYTHONPATH="$tests/games" python3 -c "import png_data
png_data.write('scene.png', 320, 240, 2, lambda x, y: $1)"
}
