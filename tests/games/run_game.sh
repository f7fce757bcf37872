#!/bin/sh
# Runs one whole-game test: a copy of the engine binary beside a copy of the
# game folder (the engine reads its game from its own folder), headless, its standard output (the log of debug mode 1) compared with the
# folder's expected.log.
# A game folder may also hold prepare.sh (run first in the copy, with this
# folder as its argument, to write files such as sounds), environment
# (VAR=value lines for the engine's run, e.g. another SDL audio driver),
# limits (the words of bounded_run.py's arguments: the most seconds and
# megabytes each run may take, and a SIGTERM to send) and check.sh (run
# last in the copy, with this folder as its argument, to look at what the
# run left, such as exit_status; png_data.py here reads PNG files). A game with
# a second/ folder runs twice: its files are copied over the first run's
# folder and the engine runs again there; expected.log holds both logs.
set -eu
engine="$1"; game="$2"
games=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$game"/. "$work"/
cp "$engine" "$work"/velmora
cd "$work"
if [ -f prepare.sh ]; then sh prepare.sh "$games"; fi
status=0
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless VELMORA_NO_MESSAGEBOX=1
if [ -f environment ]; then set -a; . ./environment; set +a; fi
# A game ends by itself: its script runs to the end and the program quits.
run() {
    if [ -f limits ]; then
        # shellcheck disable=SC2046  # the file holds words
        if ! python3 "$games/bounded_run.py" $(cat limits) -- ./velmora; then
            echo "game $(basename "$game"): the engine went beyond its limits; its log and standard error:" >&2
            tail -n 20 actual.log stderr.log >&2
            exit 1
        fi
        status=$(cat exit_status)
        return
    fi
    timeout 60 ./velmora >>actual.log 2>>stderr.log || status=$?
    if [ "$status" -eq 124 ]; then
        echo "game $(basename "$game"): the engine did not quit within 60 s" >&2
        exit 1
    fi
}
: >actual.log
run
if [ -d second ]; then  # copied with the game
    cp -r second/. .
    run
fi
if ! diff -u expected.log actual.log; then
    echo "game $(basename "$game"): the log differs (engine exit $status); its standard error:" >&2
    cat stderr.log >&2
    exit 1
fi
if [ -f check.sh ] && ! PYTHONDONTWRITEBYTECODE=1 sh check.sh "$games"; then  # nothing written into the source tree
    echo "game $(basename "$game"): check.sh failed (engine exit $status)" >&2
    exit 1
fi
