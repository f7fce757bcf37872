# Sourced by the game drivers: copies $game and $engine (as ./velmora) into a
# temporary folder removed at exit, goes there, and sets the headless drivers
# and the checking mode of skipped frames, whose report in the engine's log
# (actual.log) fails the driver.
work=$(mktemp -d)
# The player's save-signing key goes to a data folder of the run's own, never the real home.
export XDG_DATA_HOME="$(mktemp -d)"
trap 'status=$?
if grep -F "描画を省いたフレーム" "$work/actual.log" >&2 2>/dev/null; then status=1; fi
rm -rf "$work" "$XDG_DATA_HOME"; exit $status' EXIT
cp -r "$game"/. "$work"/
cp "$engine" "$work"/velmora
cd "$work"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless VELMORA_NO_MESSAGEBOX=1
export VELMORA_CHECK_SKIPPED_FRAMES=1

# Starts the engine, waits until its log (actual.log) has a line matching
# $1 (and then $3 seconds more, when given), sends it SIGTERM and waits for
# its end; its exit status goes to $status. After a minute without that line
# it kills the engine and fails, saying it never $2.
terminate_at_line() {
    ./velmora >actual.log 2>stderr.log &
    pid=$!
    tries=0
    until grep -q "$1" actual.log 2>/dev/null; do
        tries=$((tries + 1))
        if [ "$tries" -gt 1200 ]; then echo "the engine never $2" >&2; kill -9 "$pid"; exit 1; fi
        sleep 0.05
    done
    sleep "${3:-0}"
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
}
