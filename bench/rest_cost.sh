#!/bin/sh
# What a game at rest costs: starts the built engine on a game that stops at
# a click wait, under its own Xvfb, and prints its resident memory after 5 s
# and the processor time it used over the next 10 s, for each scene (the
# two-line game "[@]" "[exit]" at 800 x 600; the scene of scene_game.py at
# 1280 x 720: a background, a character, a message window and a line of
# text; and the typical scene of a real game, the same with a hidden menu
# layer, a name box and an animated click-wait glyph of two pictures 200 ms
# apart), each renderer (the software one that "FORCE_SOFTWARE_RENDER"
# chooses, then the GPU one, the default) and POWER_SAVING 0 and 1.
# Usage: bench/rest_cost.sh [path/to/velmora]
# Set PIN="taskset -c 6,7" to run the engine on chosen cores, and
# ROWS="1280x720:typical" (SIZE:SCENE words) to measure some scenes only.
# Goals: the software renderer at most 0.03 core with power saving 0 (the
# typical scene too: frames are drawn when the glyph's picture changes) and
# 0.02 with 1, and within 40 MiB resident for the two-line game; the GPU
# renderer (llvmpipe draws on the processor where there is no GPU) at most
# twice the software renderer's figure of the same row with power saving 0,
# and 0.02 core with 1. The GPU renderer holds Mesa's own memory: reported.
set -eu
program="${1:-build/velmora}"
pin="${PIN:-}"
bench=$(cd "$(dirname "$0")" && pwd)
. "$bench/xvfb_game.sh"

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() {  # user + system time of the process, in clock ticks
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

echo "engine at rest at a click wait, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for row in ${ROWS:-800x600:two-line 1280x720:full 1280x720:typical}; do
    size=${row%:*}
    width=${size%x*}
    height=${size#*x}
    rm -f "$game"/*.png
    case "$row" in
    *:two-line)
        printf '[@]\n[exit]\n' >"$game/main.iet"
        scene="two-line game" ;;
    *:full)
        python3 "$bench/scene_game.py" "$game" "$width" "$height"
        scene="full scene" ;;
    *)
        python3 "$bench/scene_game.py" "$game" "$width" "$height" typical
        scene="typical scene" ;;
    esac
    software0=0
    for renderer in software gpu; do
        force=0
        [ "$renderer" = software ] && force=1
        for saving in 0 1; do
            printf '[WINDOWS]\nWIDTH=%s\nHEIGHT=%s\nCHARSET=UTF-8\nPOWER_SAVING=%s\nFORCE_SOFTWARE_RENDER=%s\n' \
                "$width" "$height" "$saving" "$force" >"$game/system.ini"
            (cd "$game" && DISPLAY=":$display" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VELMORA_NO_MESSAGEBOX=1 \
                exec $pin ./velmora >/dev/null 2>&1) &
            pid=$!
            sleep 5
            kill -0 "$pid" 2>/dev/null || { echo "the engine ended early" >&2; exit 1; }
            rss=$(sed -n 's/^VmRSS:[^0-9]*\([0-9]*\).*/\1/p' "/proc/$pid/status")
            before=$(cpu_ticks "$pid")
            sleep 10
            after=$(cpu_ticks "$pid")
            kill "$pid"
            wait "$pid" 2>/dev/null || true
            pid=""
            core=$(awk -v t=$((after - before)) -v hz="$ticks_per_second" 'BEGIN { printf "%.3f", t / hz / 10 }')
            # the goals of this row: core, MiB (0: reported only)
            memory_goal=0
            case "$renderer $saving" in
            "software 0") core_goal=0.03 software0=$core ;;
            "gpu 0") core_goal=$(awk -v s="$software0" 'BEGIN { printf "%.3f", 2 * s }') ;;
            *) core_goal=0.02 ;;
            esac
            [ "$renderer $size" = "software 800x600" ] && memory_goal=40
            awk -v r="$renderer" -v s="$saving" -v rss="$rss" -v core="$core" -v cg="$core_goal" -v mg="$memory_goal" \
                -v size="$size" -v scene="$scene" 'BEGIN {
                mib = rss / 1024
                verdict = sprintf("processor %s (goal: at most %.3f core)", core <= cg ? "ok" : "MISSED", cg)
                if (mg > 0) verdict = verdict sprintf(", memory %s (goal: at most %d MiB)", mib <= mg ? "ok" : "MISSED", mg)
                printf "%-9s %-14s %-8s POWER_SAVING=%s  resident %6.1f MiB  processor %.3f core  %s\n",
                       size, scene, r, s, mib, core, verdict }'
        done
    done
done
