# Sourced by the tests that read a game window's pixels back from the X
# server (run through xvfb-run). They set $pixels (the window_pixels
# program), $test (their name) and $renderer (the renderer being tried), and
# run the engine in the game's folder.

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
