#!/bin/sh
# What a game at rest costs: starts the built engine on a two-line game that
# stops at a click wait, under its own Xvfb, and prints its resident memory
# after 5 s and the processor time it used over the next 10 s, for each
# renderer (the GPU one, the default, and the software one that
# "FORCE_SOFTWARE_RENDER" chooses) with POWER_SAVING 0 and 1.
# Usage: bench/rest_cost.sh [path/to/velmora] [width] [height]
# Set PIN="taskset -c 6,7" to run the engine on chosen cores.
# Goals, at 800 x 600: power saving 1 at most 0.02 core on both renderers;
# power saving 0 at most 0.10 core on the software renderer, which stays
# within 40 MiB resident. The GPU renderer with power saving 0 draws every
# frame (on the processor where Mesa's llvmpipe stands in for a GPU) and
# holds Mesa's own memory: those figures are reported, against no goal.
set -eu
program="${1:-build/velmora}"
width="${2:-800}"
height="${3:-600}"
pin="${PIN:-}"
. "$(dirname "$0")/xvfb_game.sh"
printf '[@]\n[exit]\n' >"$game/main.iet"

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() {  # user + system time of the process, in clock ticks
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

echo "engine at rest at a click wait, ${width} x ${height}, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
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
        # the goals of this row: core, MiB (0: reported only)
        case "$renderer $saving" in
        "software 0") core_goal=0.10 memory_goal=40 ;;
        "software 1") core_goal=0.02 memory_goal=40 ;;
        "gpu 1") core_goal=0.02 memory_goal=0 ;;
        *) core_goal=0 memory_goal=0 ;;
        esac
        awk -v r="$renderer" -v s="$saving" -v rss="$rss" -v t=$((after - before)) -v hz="$ticks_per_second" \
            -v cg="$core_goal" -v mg="$memory_goal" 'BEGIN {
            core = t / hz / 10; mib = rss / 1024
            verdict = "reported"
            if (cg > 0) verdict = sprintf("processor %s (goal: at most %.2f core)", core <= cg ? "ok" : "MISSED", cg)
            if (mg > 0) verdict = verdict sprintf(", memory %s (goal: at most %d MiB)", mib <= mg ? "ok" : "MISSED", mg)
            printf "%-8s POWER_SAVING=%s  resident %6.1f MiB  processor %5.2f s in 10 s = %.3f core  %s\n",
                   r, s, mib, t / hz, core, verdict }'
    done
done
