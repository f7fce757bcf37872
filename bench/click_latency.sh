#!/bin/sh
# From a click to the screen: starts the built engine under its own Xvfb on
# the 1280 x 720 scene of scene_game.py, whose every click clears the
# message window and shows a new line, for each renderer with POWER_SAVING
# 0 and 1, and clicks into it through the X server's test extension at
# random moments. Prints, per row, the median and the 90th percentile of two
# times: the engine's own, from the press's SDL time stamp to the return of
# the first present after it (present_probe.cpp, preloaded; whole
# milliseconds), and the screen's, from the click to the first change of the
# text on screen (click_probe.py: the X server's damage report of the
# window, then its pixels), which adds the X server's delivery both ways.
# Usage: bench/click_latency.sh [path/to/velmora] [clicks per row]
# Set PIN="taskset -c 6,7" to run the engine on chosen cores.
# Goal: an engine median of at most one 60 Hz frame (16.7 ms) on both
# renderers with either power-saving value; the screen's figures are reported.
set -eu
program="${1:-build/velmora}"
clicks="${2:-40}"
pin="${PIN:-}"
bench=$(cd "$(dirname "$0")" && pwd)
command -v xdotool >/dev/null || { echo "xdotool is needed (scripts/setup.sh installs it)" >&2; exit 1; }
. "$bench/xvfb_game.sh"
python3 "$bench/scene_game.py" "$game" 1280 720 $((clicks + 5))
c++ -O2 -shared -fPIC $(pkg-config --cflags sdl2) "$bench/present_probe.cpp" -o "$game/probe.so" -ldl

# Prints the median and the 90th percentile of the times (ms) on standard input.
summary() {
    grep -v none | sort -n | awk -v what="$1" -v n="$clicks" -v goal="$2" '
        { t[NR] = $1 }
        END {
            if (NR == 0) { printf "  %-6s no click showed a change", what; exit }
            median = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
            p90 = t[int(NR * 0.9 + 0.999)]
            verdict = goal > 0 ? sprintf(" %s (goal: median at most %.1f ms)", median <= goal ? "ok" : "MISSED", goal) : ""
            printf "  %-6s median %5.1f ms, 90th percentile %5.1f ms (%d of %d clicks)%s", what, median, p90, NR, n, verdict }'
}

echo "click to screen at 1280 x 720 under Xvfb, $clicks clicks a row, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for renderer in software gpu; do
    force=0
    [ "$renderer" = software ] && force=1
    for saving in 0 1; do
        printf '[WINDOWS]\nWIDTH=1280\nHEIGHT=720\nCHARSET=UTF-8\nPOWER_SAVING=%s\nFORCE_SOFTWARE_RENDER=%s\n' \
            "$saving" "$force" >"$game/system.ini"
        (cd "$game" && DISPLAY=":$display" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VELMORA_NO_MESSAGEBOX=1 \
            LD_PRELOAD="$game/probe.so" VELMORA_CLICK_TIMES="$game/engine_times" exec $pin ./velmora >/dev/null 2>&1) &
        pid=$!
        DISPLAY=":$display" timeout 20 xdotool search --sync --onlyvisible --class Velmora >/dev/null
        sleep 2  # the first page drawn
        # The GPU renderer's start may show a window of its own for a moment: the game's is the one left.
        window=$(DISPLAY=":$display" xdotool search --onlyvisible --class Velmora | tail -n 1)
        DISPLAY=":$display" xdotool mousemove --window "$window" 640 200
        # The box holds the start of each page's line.
        times=$(DISPLAY=":$display" python3 "$bench/click_probe.py" "$window" "$clicks" 60 528 400 36)
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        pid=""
        touch "$game/engine_times"
        engine=$(head -n "$clicks" "$game/engine_times" | summary engine 16.7)
        screen=$(echo "$times" | summary screen 0)
        printf '%-8s POWER_SAVING=%s %s;%s\n' "$renderer" "$saving" "$engine" "$screen"
        rm -f "$game/engine_times"
    done
done
