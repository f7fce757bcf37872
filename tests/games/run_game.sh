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
# A game with drive.sh plays under a real X server (CMake runs it through
# xvfb-run): drive.sh runs beside each run of the engine, with this folder
# as its argument, and gives the player's input (player.sh here helps).
# A game with a file "renderers" is played whole on both renderers, each in
# its own copy (the GPU renderer first, then the software one through the
# "-fsr" switch); check.sh sees which in VELMORA_RENDERER, and afterwards
# every capture the two left in save/ must agree by pixels (captures.py,
# with the tolerance that file gives).
# A game with a file "unchecked" is played once more on each of its
# renderers with the checking mode of skipped frames off, and its captures
# must be the same to the last bit as with the mode on: the mode only looks.
# After each play every slot save left in the save folder must load again
# (velmora_load_check, named by VELMORA_LOAD_CHECK), but those named in the
# game's file refused_saves, which its test makes for a load to refuse.
set -eu
engine=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); game=$(cd "$2" && pwd)
games=$(cd "$(dirname "$0")" && pwd)
name=$(basename "$game")
root=$(mktemp -d)
# VELMORA_KEEP_GAME=1 keeps the copies to look at after a failure.
trap 'if [ -n "${VELMORA_KEEP_GAME:-}" ]; then echo "game $name: kept in $root" >&2; else rm -rf "$root"; fi' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless VELMORA_NO_MESSAGEBOX=1
# The player's save-signing key is made in a data folder of the test's own,
# shared by both runs of a game and its load check, never in the real home.
export XDG_DATA_HOME="$root/data"
# Every frame the engine skips is drawn all the same and compared with the
# screen; a difference is a line in the log, which expected.log never holds.
export VELMORA_CHECK_SKIPPED_FRAMES=1

# run RENDERER SWITCH...: one run of the engine in the current folder.
run() {
    renderer="$1"; shift
    status=0
    if [ -f limits ]; then
        # shellcheck disable=SC2046  # the file holds words
        if ! python3 "$games/bounded_run.py" $(cat limits) -- ./velmora "$@"; then
            echo "game $name ($renderer): the engine went beyond its limits; its log and standard error:" >&2
            tail -n 20 actual.log stderr.log >&2
            exit 1
        fi
        status=$(cat exit_status)
    elif [ -f drive.sh ]; then
        timeout 60 ./velmora "$@" >>actual.log 2>>stderr.log &
        engine_pid=$!
        if ! VELMORA_PID=$engine_pid sh drive.sh "$games" >>drive.log 2>&1; then
            echo "game $name ($renderer): drive.sh failed; its output:" >&2
            cat drive.log >&2
            kill "$engine_pid" 2>/dev/null || true
            exit 1
        fi
        wait "$engine_pid" || status=$?
    else
        timeout 60 ./velmora "$@" >>actual.log 2>>stderr.log || status=$?
    fi
    if [ "$status" -eq 124 ]; then
        echo "game $name ($renderer): the engine did not quit within 60 s" >&2
        exit 1
    fi
}

# play RENDERER SWITCH...: the whole game in a fresh copy under
# $root/RENDERER (with $copy after it when set).
play() {
    renderer="$1"; shift
    work="$root/$renderer${copy:-}"
    mkdir "$work"
    cp -r "$game"/. "$work"/
    cp "$engine" "$work"/velmora
    cd "$work"
    if [ -f prepare.sh ]; then sh prepare.sh "$games"; fi
    (
        if [ -f environment ]; then set -a; . ./environment; set +a; fi
        : >actual.log
        run "$renderer" "$@"
        if [ -d second ]; then  # copied with the game
            cp -r second/. .
            run "$renderer" "$@"
        fi
        if ! diff -u expected.log actual.log; then
            echo "game $name ($renderer): the log differs (engine exit $status); its standard error:" >&2
            cat stderr.log >&2
            exit 1
        fi
    )
    if [ -n "${VELMORA_LOAD_CHECK:-}" ]; then
        # A game whose saves are made by hand trusts them (its environment file): so does the check.
        trust=$(sed -n 's/^VELMORA_TRUST_FOREIGN_SAVES=//p' environment 2>/dev/null || true)
        # shellcheck disable=SC2046  # the file holds words
        if ! VELMORA_TRUST_FOREIGN_SAVES="$trust" "$VELMORA_LOAD_CHECK" "$work" $(cat refused_saves 2>/dev/null); then
            echo "game $name ($renderer): a save it wrote does not load again" >&2
            exit 1
        fi
    fi
    # nothing written into the source tree
    if [ -f check.sh ] && ! VELMORA_RENDERER=$renderer PYTHONDONTWRITEBYTECODE=1 sh check.sh "$games"; then
        echo "game $name ($renderer): check.sh failed" >&2
        exit 1
    fi
}

play gpu
if [ -f "$game/renderers" ]; then
    play software -fsr
    PYTHONDONTWRITEBYTECODE=1 python3 "$games/captures.py" compare "$game/renderers" "$root/gpu/save" "$root/software/save"
fi
if [ -f "$game/unchecked" ]; then
    echo "tolerance 0" >"$root/exact"
    copy=-unchecked
    VELMORA_CHECK_SKIPPED_FRAMES=0
    for renderer in gpu software; do
        [ -d "$root/$renderer" ] || continue
        switch=""; [ "$renderer" = software ] && switch=-fsr
        # shellcheck disable=SC2086  # no switch or one
        play "$renderer" $switch
        PYTHONDONTWRITEBYTECODE=1 python3 "$games/captures.py" compare "$root/exact" "$root/$renderer/save" \
            "$root/$renderer-unchecked/save"
    done
fi
