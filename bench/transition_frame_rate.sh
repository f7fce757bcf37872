#!/bin/sh
# The frame rate of a cross-fade as the screen gets it: starts the built
# engine under its own Xvfb on a game that shows one picture and then
# cross-fades into another for 1 s, at 800 x 600 (one colour a row) and at
# 1280 x 720 (pictures with detail in every pixel), with the GPU renderer
# and with the software one ("FORCE_SOFTWARE_RENDER"). The times are those
# at which the engine's presents returned (present_probe.cpp, preloaded)
# between the start and the end of the fade, which the game's Lua marks.
# Each run prints the changes a second, the first 8 intervals (the frame
# that starts a fade costs most: the next ones must not pay for it) and how
# many intervals took 25 ms or more (a tick missed); each row then its
# median and worst rate.
# Usage: bench/transition_frame_rate.sh [path/to/velmora] [runs per row]
# Set PIN="taskset -c 6,7" to run the engine on chosen cores.
# Goal: in every run, at least 57 changes a second and at most one of the
# first 8 intervals of 25 ms or more, on both renderers; and no more than 62
# changes a second (frames that no tick paced: a core spent for nothing).
set -eu
program="${1:-build/velmora}"
runs="${2:-10}"
pin="${PIN:-}"
bench=$(cd "$(dirname "$0")" && pwd)
. "$bench/xvfb_game.sh"
c++ -O2 -shared -fPIC $(pkg-config --cflags sdl2) "$bench/present_probe.cpp" -o "$game/probe.so" -ldl
python3 - "$game" <<'PY'
import struct, sys, zlib
def png(name, width, height, row):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    rows = b"".join(b"\0" + row(y) for y in range(height))
    with open(sys.argv[1] + "/" + name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
png("from_800x600.png", 800, 600, lambda y: bytes((y % 256, 40, 160)) * 800)
png("to_800x600.png", 800, 600, lambda y: bytes((200, y % 256, 40)) * 800)
png("from_1280x720.png", 1280, 720,
    lambda y: bytes(v for x in range(1280) for v in (x * 5 % 256, (x ^ y) & 255, y * 3 % 256)))
png("to_1280x720.png", 1280, 720,
    lambda y: bytes(v for x in range(1280) for v in ((x * y) >> 4 & 255, x * 255 // 1280, (x + 2 * y) & 255)))
PY
# One run's line, from the marks the game wrote and the presents' times.
cat >"$game/run.py" <<'PY'
import sys
begin, end = (float(t) for t in open(sys.argv[1]))
times = [t for t in (float(line) for line in open(sys.argv[2])) if begin <= t <= end]
gaps = [(b - a) * 1000 for a, b in zip(times, times[1:])]
rate = len(gaps) / (times[-1] - times[0])
first = gaps[:8]
early = sum(g >= 25 for g in first)
verdict = "ABOVE 62, unpaced" if rate > 62 else "MISSED" if rate < 57 or early > 1 else "ok"
print("%-17s run %2s: %5.1f changes/s; first 8 intervals %s ms, %d of 25 ms or more; %d of %d in all  %s"
      % (sys.argv[3], sys.argv[4], rate, " ".join("%.0f" % g for g in first), early,
         sum(g >= 25 for g in gaps), len(gaps), verdict))
PY

echo "cross-fade of 1 s under Xvfb, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for size in 800x600 1280x720; do
    cat >"$game/main.iet" <<EOF
[lua]
function mark(e)
  local out = io.open('marks.txt', 'a')
  out:write(string.format('%.6f\n', socket.gettime()))
  out:close()
end
[/lua]
[lyc id=bg file=from_$size.png]
[trans type=1 time=0]
[wait time=500]
[lyc id=bg file=to_$size.png]
[calllua function="mark"]
[trans type=1 time=1000 input=0]
[calllua function="mark"]
EOF
    for renderer in gpu software; do
        force=0
        [ "$renderer" = software ] && force=1
        printf '[WINDOWS]\nWIDTH=%s\nHEIGHT=%s\nCHARSET=UTF-8\nFORCE_SOFTWARE_RENDER=%s\n' \
            "${size%x*}" "${size#*x}" "$force" >"$game/system.ini"
        run=1
        while [ "$run" -le "$runs" ]; do
            rm -f "$game/marks.txt" "$game/presents.txt"
            (cd "$game" && DISPLAY=":$display" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VELMORA_NO_MESSAGEBOX=1 \
                LD_PRELOAD="$game/probe.so" VELMORA_PRESENT_TIMES="$game/presents.txt" \
                timeout 30 $pin ./velmora >/dev/null 2>&1) || true
            python3 "$game/run.py" "$game/marks.txt" "$game/presents.txt" "$renderer $size" "$run" >>"$game/results" ||
                { echo "$renderer $size run $run: no fade recorded" >&2; exit 1; }
            tail -n 1 "$game/results"
            run=$((run + 1))
        done
    done
done
# Each row's median and worst rate, and whether every run met the goal.
awk '{ row = $1 " " $2; rate[row, ++n[row]] = $5; if ($NF != "ok") missed[row]++; rows[row] }
    END {
        for (row in rows) {
            count = n[row]
            for (i = 1; i <= count; i++) sorted[i] = rate[row, i]
            for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++)
                if (sorted[j] < sorted[i]) { t = sorted[i]; sorted[i] = sorted[j]; sorted[j] = t }
            median = count % 2 ? sorted[(count + 1) / 2] : (sorted[count / 2] + sorted[count / 2 + 1]) / 2
            printf "%-17s median %5.1f, worst %5.1f changes/s over %d runs; %d missed the goal\n",
                   row, median, sorted[1], count, missed[row] + 0
        }
    }' "$game/results" | sort
