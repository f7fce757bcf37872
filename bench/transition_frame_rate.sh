#!/bin/sh
# The frame rate of a cross-fade: starts the built engine under its own Xvfb
# on a game that cross-fades one 800 x 600 picture into another for 3 s, with
# the GPU renderer and then the software one ("FORCE_SOFTWARE_RENDER"), and
# prints each run's frames per second (from the times of the frames the
# cross-fade ran, taken by the game's Lua frame hook) and its intervals of
# 25 ms or more (a frame that waited for two ticks).
# Usage: bench/transition_frame_rate.sh [path/to/velmora] [runs per renderer]
# Set PIN="taskset -c 6,7" to run the engine on chosen cores.
# Goal: every run at 58 frames per second or more, on both renderers, and
# none above 62 (frames that no tick paced: a core spent for nothing).
set -eu
program="${1:-build/velmora}"
runs="${2:-10}"
pin="${PIN:-}"
. "$(dirname "$0")/xvfb_game.sh"
python3 - "$game" <<'PY'
import struct, sys, zlib
def png(name, width, height, colour):  # one colour per row
    rows = b"".join(b"\0" + bytes(colour(y)) * width for y in range(height))
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    with open(sys.argv[1] + "/" + name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
png("from.png", 800, 600, lambda y: (y % 256, 40, 160))
png("to.png", 800, 600, lambda y: (200, y % 256, 40))
PY
cat >"$game/main.iet" <<'EOF'
[lua]
times = {}
recording = false
function setup(e)
  e:setEventHandler{onEnterFrame = 'frame'}
end
function frame(e)
  if recording then times[#times + 1] = socket.gettime() end
end
function record(e, p)
  recording = p.on == '1'
end
function report(e)
  local out = io.open('frames.txt', 'w')
  for i = 1, #times do out:write(string.format('%.6f\n', times[i])) end
  out:close()
end
[/lua]
[calllua function="setup"]
[lyc id=bg file=from.png]
[trans type=1 time=0]
[lyc id=bg file=to.png]
[calllua function="record" on="1"]
[trans type=1 time=3000 input=0]
[calllua function="record" on="0"]
[calllua function="report"]
EOF

echo "cross-fade of 3 s at 800 x 600 under Xvfb, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for renderer in gpu software; do
    force=0
    [ "$renderer" = software ] && force=1
    printf '[WINDOWS]\nWIDTH=800\nHEIGHT=600\nCHARSET=UTF-8\nFORCE_SOFTWARE_RENDER=%s\n' "$force" >"$game/system.ini"
    run=1
    while [ "$run" -le "$runs" ]; do
        rm -f "$game/frames.txt"
        (cd "$game" && DISPLAY=":$display" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VELMORA_NO_MESSAGEBOX=1 \
            timeout 30 $pin ./velmora >/dev/null 2>&1) || true
        [ -s "$game/frames.txt" ] || { echo "$renderer run $run: the game recorded no frames" >&2; exit 1; }
        awk -v r="$renderer" -v n="$run" '
            NR == 1 { first = $1 }
            NR > 1 { if (($1 - last) * 1000 >= 25) slow++ }
            { last = $1 }
            END {
                rate = (NR - 1) / (last - first)
                verdict = rate < 58 ? "BELOW 58" : rate > 62 ? "ABOVE 62, unpaced" : "ok"
                printf "%-8s run %2d: %5.1f frames/s, %d of %d intervals of 25 ms or more  %s\n",
                       r, n, rate, slow, NR - 1, verdict
            }' "$game/frames.txt"
        run=$((run + 1))
    done
done
