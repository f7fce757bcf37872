#!/bin/sh
# From a click to the screen: starts the built engine under its own Xvfb on
# the 1280 x 720 scene of scene_game.py, whose every click clears the
# message window and shows a new line, for each renderer with POWER_SAVING
# 0 and 1; clicks into it through the X server's test extension at random
# moments, and prints the median and the 90th percentile of the times from
# the click to the first change of the text on screen (click_probe.py: the
# X server's damage report of the window, then its pixels). The times hold
# the X server's delivery both ways, a fraction of a millisecond.
# Usage: bench/click_latency.sh [path/to/velmora] [clicks per row]
# Set PIN="taskset -c 6,7" to run the engine on chosen cores.
# Goal: a median of at most one 60 Hz frame (16.7 ms) on the software
# renderer with either power-saving value; the GPU renderer's is reported.
set -eu
program="${1:-build/velmora}"
clicks="${2:-40}"
pin="${PIN:-}"
bench=$(cd "$(dirname "$0")" && pwd)
. "$bench/xvfb_game.sh"
python3 "$bench/scene_game.py" "$game" 1280 720 $((clicks + 5))

echo "click to screen at 1280 x 720 under Xvfb, $clicks clicks a row, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for renderer in software gpu; do
    force=0
    [ "$renderer" = software ] && force=1
    for saving in 0 1; do
        printf '[WINDOWS]\nWIDTH=1280\nHEIGHT=720\nCHARSET=UTF-8\nPOWER_SAVING=%s\nFORCE_SOFTWARE_RENDER=%s\n' \
            "$saving" "$force" >"$game/system.ini"
        (cd "$game" && DISPLAY=":$display" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VELMORA_NO_MESSAGEBOX=1 \
            exec $pin ./velmora >/dev/null 2>&1) &
        pid=$!
        window=$(DISPLAY=":$display" timeout 20 xdotool search --sync --onlyvisible --class Velmora | head -n 1)
        sleep 2  # the first page drawn
        DISPLAY=":$display" xdotool mousemove --window "$window" 640 200
        # The box holds the start of each page's line.
        times=$(DISPLAY=":$display" python3 "$bench/click_probe.py" "$window" "$clicks" 60 528 400 36)
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        pid=""
        echo "$times" | grep -v none | sort -n | awk -v r="$renderer" -v s="$saving" -v n="$clicks" \
            -v goal="$([ "$renderer" = software ] && echo 16.7 || echo 0)" '
            { t[NR] = $1 }
            END {
                if (NR == 0) { printf "%-8s POWER_SAVING=%s  no click showed a change\n", r, s; exit }
                median = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
                p90 = t[int(NR * 0.9 + 0.999)]
                verdict = goal > 0 ? sprintf("%s (goal: median at most %.1f ms)", median <= goal ? "ok" : "MISSED", goal) : "reported"
                printf "%-8s POWER_SAVING=%s  median %5.1f ms  90th percentile %5.1f ms  (%d of %d clicks shown)  %s\n",
                       r, s, median, p90, NR, n, verdict }'
    done
done
