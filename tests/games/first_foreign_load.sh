#!/bin/sh
# The first load of a save from elsewhere reads every script of the game,
# which the save is held to: in a game of 300 scripts the frames keep coming
# meanwhile (the longest gap between two is a small part of the load), and
# a SIGTERM meanwhile closes the game with its saves before the load is made,
# whether the script's tag, Lua or a tag during a debug skip asks for it (the
# frames that came before the signal show that the load did not hold them).
# A script of millions of tags is read in parts as well: a SIGTERM during its
# read is answered too.
# Arguments: the engine binary and the first_foreign_load game folder.
set -eu
engine="$1"; game="$2"
. "$(dirname "$0")/game_copy.sh"
python3 - <<'PY'
for n in range(300):
    with open("s%03d.iet" % n, "w") as script:
        script.write("*top\n" + "".join('[var name=v%d data="%d"]\n' % (i, n) for i in range(1000)))
        if n == 150:
            script.write("[mark]\n")  # the call the save queues, as the game writes it
PY
# The save comes from another copy of the game, run by another user. The
# exit statuses of the runs that end by themselves are not the test's (a
# sanitizer build reports the leaks of system libraries there).
cp resume.iet macro.iet velmora maker/
(cd maker && XDG_DATA_HOME="$PWD/data" timeout 60 ./velmora >make.log 2>&1) || [ $? -ne 124 ]
cp maker/elsewhere.dat .
export VELMORA_TRUST_FOREIGN_SAVES=1
cp by_tag.iet issue.iet
timeout 60 ./velmora >actual.log 2>stderr.log || [ $? -ne 124 ]
if ! grep -q 'frames="kept coming"' actual.log; then
    echo "the frames stopped while the first load read the scripts:" >&2
    grep -e frames -e elsewhere actual.log stderr.log >&2 || cat actual.log stderr.log >&2
    exit 1
fi
cp closing.iet main.iet
for route in by_tag by_lua in_skip; do
    cp "$route.iet" issue.iet
    rm -f actual.log autosave.dat
    terminate_at_line "three frames since" "showed three frames coming while its load read the scripts"
    # The close's save holds the game where it was: the load never came.
    if [ "$status" -ne 0 ] || ! python3 - <<'PY'
import sys, zlib
body = zlib.decompressobj().decompress(open("autosave.dat", "rb").read()[12:])
sys.exit(b"resume.iet" in body)
PY
    then
        echo "$route: exit $status after SIGTERM; the close saved the loaded game, or nothing:" >&2
        cat actual.log stderr.log >&2
        exit 1
    fi
done
# One long script (some 2.5 million tags) in place of the 300: the signal
# comes half a second into the reading, while that script is read.
rm -f s[0-9][0-9][0-9].iet
python3 -c 'print("[var name=v data=1]\n" * 2500000, end="")' >long.iet
cp by_tag.iet issue.iet
rm -f actual.log autosave.dat
terminate_at_line '^issue.iet(2): \[load' "asked for the load" 0.5
if [ "$status" -ne 0 ] || [ ! -f autosave.dat ]; then
    echo "one long script: exit $status after SIGTERM during its read, or nothing saved:" >&2
    cat actual.log stderr.log >&2
    exit 1
fi
