# Sourced by the game drivers that run the engine under an X server of their
# own, with $engine, $game and $driver (the name their failures give) set:
# copies $game and $engine (as ./velmora) into $work/game, a temporary folder
# removed at exit, and goes there; gives the player's save-signing key a data
# folder of the run's own; starts Xvfb ($server, of the size $screen when
# set, else 800x600) and points DISPLAY and SDL at it. At exit the engine
# ($pid), the other programs the driver started ($others) and the server are
# killed.
work=$(mktemp -d)
export XDG_DATA_HOME="$work/data"  # never the real home
server=""; others=""; pid=""
trap 'kill -9 $pid $others $server 2>/dev/null || true; rm -rf "$work"' EXIT

# fail MESSAGE: the driver fails, with the end of the game's log and standard error.
fail() {
    echo "$driver: $*" >&2
    tail -n 20 "$work/game/actual.log" "$work/game/stderr.log" >&2 2>/dev/null
    exit 1
}

# ended SECONDS: the engine ($pid) is gone within that time; its exit status goes to $status.
ended() {
    for attempt in $(seq $(($1 * 20))); do
        if ! kill -0 "$pid" 2>/dev/null; then
            status=0
            wait "$pid" || status=$?
            return 0
        fi
        sleep 0.05
    done
    return 1
}

mkdir "$work/game"
cp -r "$game"/. "$work/game"/
cp "$engine" "$work/game/velmora"
cd "$work/game"
Xvfb -displayfd 3 -screen 0 "${screen:-800x600}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
server=$!
for attempt in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "no X server"
export DISPLAY=":$(cat "$work/display")" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VELMORA_NO_MESSAGEBOX=1
