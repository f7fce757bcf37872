#!/bin/sh
# A game whose folder's name holds '\' (on Linux a character of the name; a
# separator only inside the game's own names, such as SAVEPATH's): its saves
# stay in its folder, and a second start reads them back. A SAVEPATH that
# leads out of the game folder is not used. Usage: game_folder_test.sh path/to/velmora
set -u
program="$1"
failures=0
root=$(mktemp -d)
export XDG_DATA_HOME="$root/data"  # the save-signing key, never in the real home
trap 'rm -rf "$root"' EXIT

check() {  # check WHAT CONDITION...
    what="$1"; shift
    if "$@"; then printf 'ok: %s\n' "$what"; else printf 'FAILED: %s\n' "$what"; failures=$((failures + 1)); fi
}
# A game in FOLDER with SAVEPATH: counts its runs in a global variable, shows
# the count and writes a slot save (the script's "\\" is one '\').
make_game() {
    mkdir -p "$1"
    cp "$program" "$1/velmora"
    printf '[WINDOWS]\nFORCE_SOFTWARE_RENDER=1\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=1\nSAVEPATH=%s\n' "$2" >"$1/system.ini"
    printf '[var name=g.runs data=$g.runs+1]\n[debugprint level=1 data=$g.runs]\n[save file=slot\\\\one.dat]\n' >"$1/main.iet"
}
# play FOLDER [START]: a run of its game, started in START (its own folder
# when not given); the status in $status, its log and standard error in
# $root/log and $root/err.
play() {
    status=0
    (cd "${2:-$1}" && timeout 60 "$1/velmora" >"$root/log" 2>"$root/err") || status=$?
}
# What lies under FOLDER, but for the game folder GAME and what it holds, and
# the folders on the way to it: nothing, where every write stayed inside.
outside() { find "$1" -mindepth 1 | while read -r path; do
    case "$path" in "$2" | "$2"/*) ;; *) [ -d "$path" ] && case "$2" in "$path"/*) continue ;; esac; printf '%s\n' "$path" ;; esac
done; }

for name in 'back\slash' 'q\..\..\escaped'; do
    games="$root/games-$(printf '%s' "$name" | cut -c1)"
    game="$games/a/b/$name"
    make_game "$game" 'save\slots'
    play "$game"
    check "$name: the first start runs" [ "$status" -eq 0 ]
    check "... and saves in its own folder" [ -f "$game/save/slots/saveg.dat" -a -f "$game/save/slots/slot/one.dat" ]
    check "... and nowhere else" [ -z "$(outside "$games" "$game")" ]
    play "$game" /
    check "$name: a second start, from another folder, runs" [ "$status" -eq 0 ]
    check "... and reads the first one's progress" grep -qxF "main.iet(2): 2" "$root/log"
    check "... still writing nowhere else" [ -z "$(outside "$games" "$game")" ]
done

# SAVEPATH=..\..\x would write two levels above the game folder: it is not
# used, standard error says so, and the saves go into the game folder.
game="$root/plain/a/b/game"
make_game "$game" '..\..\x'
play "$game"
check "a SAVEPATH leading out: the game runs" [ "$status" -eq 0 ]
check "... saying the SAVEPATH is not used" grep -qF 'SAVEPATH "..\..\x" of system.ini is not used, since it leads out of the folder it belongs to: the saves go into the game folder' "$root/err"
check "... saving in the game folder" [ -f "$game/saveg.dat" -a -f "$game/system.dat" -a -f "$game/slot/one.dat" ]
check "... and nowhere else" [ -z "$(outside "$root/plain" "$game")" ]

[ "$failures" -eq 0 ] || { echo "the last run's log and standard error:"; cat "$root/log" "$root/err"; exit 1; }
