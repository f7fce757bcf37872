#!/bin/sh
# The disk of the player's key full on the first run: neither the key nor
# the record of what the run wrote unsigned can be written there. The next
# run cannot tell that run's "saveg.dat" and "system.dat" from files made
# elsewhere and does not load them, but it keeps them under another name
# and writes its own progress, which the run after it goes on from.
# Usage: key_folder_full.sh ENGINE GAME
set -eu
engine=$1
game=$2
. "$(dirname "$0")/game_copy.sh"
failures=0
check() {  # check NAME CONDITION...
    name="$1"; shift
    if "$@"; then echo "ok: $name"; else echo "FAILED: $name"; failures=$((failures + 1)); fi
}
# run N [COMMAND...]: one run of the game (through COMMAND when given), its log in runN.log.
run() {
    n=$1; shift
    status=0
    timeout 60 "$@" ./velmora >"run$n.log" 2>>stderr.log || status=$?
    cat "run$n.log" >>actual.log
    check "run $n ends with status 0" [ "$status" -eq 0 ]
}
# The counts that run N showed (its debugprint lines), on one line.
counts() { sed -n 's/^main\.iet([0-9]*): //p' "run$1.log" | tr '\n' ' '; }

# A full disk where it can be made: a tmpfs of a few pages over the data
# folder, filled up, in a mount namespace of the run's own (which ends with
# it). Where no namespace can be had, a file in the place of the key's folder
# fails the same writes.
if unshare -rm sh -c 'mount -t tmpfs -o size=16k tmpfs "$XDG_DATA_HOME"' 2>/dev/null; then
    echo "the key's disk: a full tmpfs"
    run 1 unshare -rm sh -c 'mount -t tmpfs -o size=16k tmpfs "$XDG_DATA_HOME" &&
        { dd if=/dev/zero of="$XDG_DATA_HOME/filler" bs=4096 2>/dev/null || :; } && exec "$@"' full
else
    echo "the key's disk: a file where the key's folder would be"
    : >"$XDG_DATA_HOME/velmora"
    run 1
    rm "$XDG_DATA_HOME/velmora"
fi
check "run 1 counts its run" [ "$(counts 1)" = "1 1 " ]
check "run 1 writes unsigned" grep -q "^Saves are written unsigned, since the player's save key" run1.log
check "... and cannot record it" grep -q "could not be recorded beside the player's save key" run1.log
cp saveg.dat first-saveg.dat
cp system.dat first-system.dat

run 2
check "run 2 does not load run 1's files" grep -q "^saveg.dat: the save file was not loaded, since it is not one of the player's own saves" run2.log
check "run 2 counts afresh" [ "$(counts 2)" = "1 1 " ]
for file in saveg.dat system.dat; do
    check "run 2 sets $file aside" grep -qF "$file: the file was not loaded, so it is kept as $file.not-loaded, and this run writes its own." run2.log
    check "... whole" cmp -s "$file.not-loaded" "first-$file"
done

run 3
check "run 3 goes on from run 2's progress" [ "$(counts 3)" = "2 2 " ]
check "run 3 loads its files" sh -c '! grep -q "not loaded" run3.log'
check "nothing more is set aside" [ ! -e saveg.dat.not-loaded-2 ]
[ "$failures" -eq 0 ] || { echo "logs:"; cat run1.log run2.log run3.log stderr.log; exit 1; }
