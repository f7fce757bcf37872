#!/bin/sh
# A save made 29,000 calls deep (the call-depth bound is 30,000) in a script
# of 50,000 tags, loaded after two tags were added at the end of its first
# line: every position moves by two, and the load finds them all in one
# frame of a few seconds at most (a search per position took ten), logs the
# first few moves and sums up the rest, and the game returns through every
# call as it would have. A SIGTERM half a second into the load (before, it held the frame
# for some ten seconds) closes the game with its saves.
# Arguments: the engine binary, the deep_patched_load game folder, the depth
# and the tags that never run (29000 and 50000; fewer where the sanitizers
# slow every step of a load).
set -eu
engine="$1"; game="$2"; depth="$3"; tags="$4"
. "$(dirname "$0")/game_copy.sh"
# write_main writes main.iet: its first line (patched or not), a call down
# to *down at its end, which calls itself until $depth deep and saves there;
# $tags tags that never run lie between. The first run ends at the save
# ("after"); a load goes on there and returns through every call, then
# ends (or waits).
write_main() {
    python3 - "$depth" "$tags" "$@" <<'PY'
import sys
depth, tags = int(sys.argv[1]), int(sys.argv[2])
patch = "[var name=p data=1][var name=q data=2]" if sys.argv[3] == "patched" else ""
end = "[wait time=60000]" if sys.argv[4:] == ["waiting"] else "[exit]"
with open("main.iet", "w") as script:
    script.write("[debug mode=1 level=1][autosave allow=1]" + patch + "\n")
    script.write("[var name=d data=0][var name=up data=0]\n")
    # A script's Lua runs as it is read; a load reads it after resume.iet's.
    script.write("[lua]\nafter = after or function(e) e:tag{\"exit\"} end\n[/lua]\n")
    script.write("[call label=down]\n")
    script.write("[debugprint data=$up level=1]\n" + end + "\n")  # the calls returned from
    script.write("[var name=f data=1]\n" * tags)
    script.write("*down\n[var name=d data=\"$d+1\"]\n")
    script.write("[if estimate=\"$d<%d\"][call label=down][var name=up data=\"$up+1\"][return][/if]\n" % depth)
    script.write("[save file=slot.dat]\n[calllua function=after]\n[return]\n")
PY
}
write_main original
timeout 60 ./velmora >make.log 2>&1 || [ $? -ne 124 ]
[ -f slot.dat ] || { echo "the save $depth calls deep was not made:" >&2; cat make.log >&2; exit 1; }
write_main patched
sed -i 's/^BOOT=main$/BOOT=resume/' system.ini
status=0
timeout 60 ./velmora >actual.log 2>stderr.log || status=$?
moved=$(grep -c "ロードデータを自己修復しました" actual.log || true)
positions=$((depth + 1))  # the call stack and the current one
if ! grep -q "no frame was held three seconds" actual.log || ! grep -q "^main.iet(7): $((depth - 1))$" actual.log ||
    [ "$moved" -gt 20 ] ||
    ! grep -q "$positions saved positions did not stand where they were saved: $positions moved" actual.log; then
    echo "the load of the deep save (exit $status) held a frame, went astray or logged every position:" >&2
    grep -v "ロードデータを自己修復しました" actual.log | tail -n 20 >&2
    echo "($moved lines of moved positions)" >&2
    cat stderr.log >&2
    exit 1
fi
# The game waits at its end this time: the signal finds it running.
write_main patched waiting
rm -f actual.log autosave.dat
terminate_at_line "): loading$" "began the load" 0.5
if [ "$status" -ne 0 ] || [ ! -f autosave.dat ]; then
    echo "exit $status after SIGTERM as the deep load began, or nothing saved:" >&2
    tail -n 20 actual.log stderr.log >&2
    exit 1
fi
