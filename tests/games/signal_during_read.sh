#!/bin/sh
# A SIGTERM while a [jump], a [call] or a macro reads a long script (some
# three million tags) closes the game with its saves: the read stops where it
# stands and is no failure, and the tag that asked for it stays to run, so
# autosave.dat resumes at it and a load of that save runs it again (here into
# the short script of the same name that a later version of the game has).
# So does a SIGTERM while a [load] of the player's own save checks the save
# against the long script its position lies in: the save is not loaded.
# Arguments: the engine binary and the signal_during_read game folder.
set -eu
engine="$1"; game="$2"
. "$(dirname "$0")/game_copy.sh"
python3 - <<'PY'
with open("long.keep", "w") as script:
    script.write("*far\n" + "[trophy a=1 b=2 c=3 d=4]\n" * 3000000)
PY
for route in by_jump by_call by_macro; do
    cp "$game/system.ini" "$game/main.iet" .
    cp "$route.iet" asks.iet
    mv long.keep long.iet
    rm -f actual.log autosave.dat
    terminate_at_line "asks.iet(2): \[" "began the read"
    if [ "$status" -ne 0 ] || [ ! -f autosave.dat ] ||
        ! grep -q "long.iet: the script was not read to its end, since the game is ending" actual.log ||
        grep -q -e "見つかりません" -e "未知のタグ" -e "trophy" actual.log; then
        echo "$route: exit $status after SIGTERM during the read, or a failure said, or no save:" >&2
        cat actual.log stderr.log >&2
        exit 1
    fi
    mv long.iet long.keep
    # The load runs the tag that asked for the read again, into the short script.
    cp short.iet long.iet
    sed -i 's/^BOOT=main$/BOOT=resume/' system.ini
    rm -f actual.log
    status=0
    timeout 60 ./velmora >actual.log 2>stderr.log || status=$?
    if ! grep -q "^asks.iet(2): \[" actual.log || ! grep -q '^ *long.iet(3): \[trophy reached="far"\]' actual.log; then
        echo "$route: the load of the close's save did not run the tag again (exit $status):" >&2
        cat actual.log stderr.log >&2
        exit 1
    fi
done
# The player's own save, made in long.iet while it was short, is loaded
# when that script has grown long: the load's check reads it.
cp "$game/system.ini" .
cp by_jump.iet asks.iet
cp saving.iet long.iet
timeout 60 ./velmora >actual.log 2>stderr.log || [ $? -ne 124 ]
[ -f slot.dat ] || { echo "load: the player's save was not made:" >&2; cat actual.log stderr.log >&2; exit 1; }
mv long.keep long.iet
sed -i 's/^BOOT=main$/BOOT=reload/' system.ini
rm -f actual.log autosave.dat
terminate_at_line "reload.iet(4): \[load" "began the load"
if [ "$status" -ne 0 ] || [ ! -f autosave.dat ] ||
    ! grep -q "long.iet: the script was not read to its end, since the game is ending" actual.log ||
    grep -q "trophy" actual.log; then
    echo "load: exit $status after SIGTERM during the load's read, or no save, or the save loaded:" >&2
    cat actual.log stderr.log >&2
    exit 1
fi
# The close's save stands on the [load]: loaded, it loads the player's save.
cp saving.iet long.iet
sed -i 's/^BOOT=reload$/BOOT=resume/' system.ini
rm -f actual.log
timeout 60 ./velmora >actual.log 2>stderr.log || true
if ! grep -q "^reload.iet(4): \[load" actual.log || ! grep -q '^ *long.iet(5): \[trophy reached="far"\]' actual.log; then
    echo "load: the load of the close's save did not run the [load] again:" >&2
    cat actual.log stderr.log >&2
    exit 1
fi
