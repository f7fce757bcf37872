#!/bin/sh
# Resident memory of a game at rest, paired: starts each given engine on the
# same game under one Xvfb of its own, in turn and in alternating order for
# ROUNDS rounds (default 6), and prints, after 5 s at a click wait, the whole
# resident size and the part of it that is the program's own file (its code
# and read-only data, which the build and the link decide; the heap is the
# game's). With two programs it also prints each round's difference and
# their median, so that a change of compiler flags or linker shows here.
# Usage: bench/rest_memory.sh [path/to/velmora [path/to/other-velmora]]
# ROWS picks the scenes as in rest_cost.sh (default: the two-line game at
# 800 x 600 and the typical scene at 1280 x 720); RENDERER=gpu measures the
# GPU renderer instead of the software one.
# Goal: a build change leaves the program's own resident pages within
# 0.5 MiB of what they were (the median of the paired differences).
set -eu
program="${1:-build/velmora}"
other="${2:-}"
rounds="${ROUNDS:-6}"
bench=$(cd "$(dirname "$0")" && pwd)
. "$bench/xvfb_game.sh"
if [ -n "$other" ]; then
    [ -x "$other" ] || { echo "no engine at $other" >&2; exit 1; }
    cp "$other" "$game/velmora-other"
fi
force=1
[ "${RENDERER:-software}" = gpu ] && force=0

# Resident KiB of the process, and of the mappings of its program file.
measure() {
    whole=$(sed -n 's/^VmRSS:[^0-9]*\([0-9]*\).*/\1/p' "/proc/$1/status")
    own=$(awk -v exe="$(readlink "/proc/$1/exe")" '
        /^[0-9a-f]+-[0-9a-f]+ / { mine = ($6 == exe) }
        /^Rss:/ && mine { sum += $2 }
        END { print sum + 0 }' "/proc/$1/smaps")
    echo "$whole $own"
}

# One run of the named copy at rest: prints "whole own" in KiB.
rest() {
    (cd "$game" && DISPLAY=":$display" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VELMORA_NO_MESSAGEBOX=1 \
        exec "./$1" >/dev/null 2>&1) &
    pid=$!
    sleep 5
    kill -0 "$pid" 2>/dev/null || { echo "the engine ended early" >&2; exit 1; }
    measure "$pid"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
}

echo "engine at rest at a click wait, ${RENDERER:-software} renderer, $rounds rounds, load $(cut -d' ' -f1-3 /proc/loadavg)"
for row in ${ROWS:-800x600:two-line 1280x720:typical}; do
    size=${row%:*}
    width=${size%x*}
    height=${size#*x}
    rm -f "$game"/*.png
    case "$row" in
    *:two-line) printf '[@]\n[exit]\n' >"$game/main.iet" ;;
    *:full) python3 "$bench/scene_game.py" "$game" "$width" "$height" ;;
    *) python3 "$bench/scene_game.py" "$game" "$width" "$height" typical ;;
    esac
    printf '[WINDOWS]\nWIDTH=%s\nHEIGHT=%s\nCHARSET=UTF-8\nFORCE_SOFTWARE_RENDER=%s\n' \
        "$width" "$height" "$force" >"$game/system.ini"
    differences=""
    round=1
    while [ "$round" -le "$rounds" ]; do
        if [ -z "$other" ]; then
            set -- $(rest velmora)
            printf '%-9s %-9s round %d  resident %6.1f MiB, the program %5.1f MiB\n' "$size" "${row#*:}" "$round" \
                "$(echo "$1" | awk '{ print $1 / 1024 }')" "$(echo "$2" | awk '{ print $1 / 1024 }')"
        else
            # the first program goes first in odd rounds, second in even ones
            if [ $((round % 2)) -eq 1 ]; then a=$(rest velmora); b=$(rest velmora-other)
            else b=$(rest velmora-other); a=$(rest velmora); fi
            set -- $a $b
            difference=$(($4 - $2))
            differences="$differences $difference"
            printf '%-9s %-9s round %d  resident %6.1f / %6.1f MiB, the program %5.1f / %5.1f MiB (second - first %+.1f MiB)\n' \
                "$size" "${row#*:}" "$round" "$(echo "$1" | awk '{ print $1 / 1024 }')" "$(echo "$3" | awk '{ print $1 / 1024 }')" \
                "$(echo "$2" | awk '{ print $1 / 1024 }')" "$(echo "$4" | awk '{ print $1 / 1024 }')" \
                "$(echo "$difference" | awk '{ print $1 / 1024 }')"
        fi
        round=$((round + 1))
    done
    if [ -n "$other" ]; then
        echo "$differences" | tr ' ' '\n' | grep . | sort -n | awk -v size="$size" -v scene="${row#*:}" '
            { d[NR] = $1 }
            END {
                m = (NR % 2) ? d[(NR + 1) / 2] : (d[NR / 2] + d[NR / 2 + 1]) / 2
                printf "%-9s %-9s median of the program'"'"'s own pages, second - first: %+.2f MiB (goal: within 0.5 MiB)\n", size, scene, m / 1024
            }'
    fi
done
