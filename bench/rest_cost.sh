#!/bin/sh
# What a game at rest costs: starts the built engine on a two-line game that
# stops at a click wait, under its own Xvfb, and prints its resident memory
# after 5 s and the processor time it used over the next 10 s, with
# POWER_SAVING 0 and 1 on the software renderer.
# Usage: bench/rest_cost.sh [path/to/velmora] [width] [height]
# Goals: at most 0.02 core with power saving 1, 0.10 core with power saving 0
# at 800 x 600, and at most 40 MiB resident.
set -eu
program="${1:-build/velmora}"
width="${2:-800}"
height="${3:-600}"
[ -x "$program" ] || { echo "no engine at $program: build it first (cmake --build build --target velmora)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is needed (scripts/setup.sh installs it)" >&2; exit 1; }

game=$(mktemp -d)
xvfb=""
pid=""
trap 'kill $pid $xvfb 2>/dev/null; rm -rf "$game"' EXIT INT TERM
cp "$program" "$game/velmora"
printf '[@]\n[exit]\n' >"$game/main.iet"

# A display number of our own: the first one with no lock file.
display=90
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() {  # user + system time of the process, in clock ticks
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

echo "engine at rest at a click wait, software renderer, ${width} x ${height}, $(nproc) cores"
for saving in 0 1; do
    printf '[WINDOWS]\nWIDTH=%s\nHEIGHT=%s\nCHARSET=UTF-8\nPOWER_SAVING=%s\n' "$width" "$height" "$saving" \
        >"$game/system.ini"
    DISPLAY=":$display" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VELMORA_NO_MESSAGEBOX=1 \
        "$game/velmora" >/dev/null 2>&1 &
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
    awk -v s="$saving" -v rss="$rss" -v t=$((after - before)) -v hz="$ticks_per_second" 'BEGIN {
        printf "POWER_SAVING=%s  resident %.1f MiB  processor %.2f s in 10 s = %.3f core\n",
               s, rss / 1024, t / hz, t / hz / 10 }'
done
