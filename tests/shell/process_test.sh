#!/bin/sh
# The engine's program as a player starts it: a copy in a fresh game folder,
# started from another folder. Usage: process_test.sh path/to/velmora
set -u
# The software renderer throughout: under the leak checker the GL driver's own
# allocations, left at exit, would fail the status checks.
program="$1"
failures=0
game=$(mktemp -d)
export XDG_DATA_HOME="$(mktemp -d)"  # the save-signing key, never in the real home
export XDG_RUNTIME_DIR="$(mktemp -d)"  # the single-instance lock, the player's alone (mode 0700)
trap 'kill -9 $first $third 2>/dev/null; rm -rf "$game" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"' EXIT
first=""; third=""
cp "$program" "$game/velmora"
cd /

check() {  # check NAME CONDITION...
    name="$1"; shift
    if "$@"; then echo "ok: $name"; else echo "FAILED: $name"; failures=$((failures + 1)); fi
}

# No game data: the start-up error names the missing pack and the boot script, and the exit status says so.
"$game/velmora" 2>"$game/err"; status=$?
check "no game data fails" [ "$status" -ne 0 ]
check "start-up error caption" grep -q "起動エラー" "$game/err"
check "root pack not found" grep -q "パックファイルパス: $game/velmora <NG>" "$game/err"
check "boot script path" grep -q "起動スクリプトパス: main.iet" "$game/err"
check "game folder" grep -q "ホームディレクトリ: $game\$" "$game/err"

# A loose system.ini and a script that ends: the game runs and quits normally.
printf '[WINDOWS]\nFORCE_SOFTWARE_RENDER=1\nWIDTH=640\nHEIGHT=480\nCHARSET=UTF-8\n' >"$game/system.ini"
printf ';nothing to do\n' >"$game/main.iet"
"$game/velmora" 2>"$game/err"; status=$?
check "a finished script quits with status 0" [ "$status" -eq 0 ]
check "no start-up error" sh -c "! grep -q '起動エラー' '$game/err'"

# A window larger than the desktop, which the software renderer cannot
# scale to: its box says so, and no boot error follows (no boot was tried).
printf '[WINDOWS]\nFORCE_SOFTWARE_RENDER=1\nWIDTH=16000\nHEIGHT=12000\nCHARSET=UTF-8\n' >"$game/system.ini"
"$game/velmora" 2>"$game/err"; status=$?
check "a window beyond the desktop fails" [ "$status" -ne 0 ]
check "... saying the desktop is too small" grep -q "デスクトップ解像度が不足しているため起動できません。" "$game/err"
check "... and nothing of the boot script" sh -c "! grep -q '起動スクリプトの読み込みに失敗しました' '$game/err'"

# A game unpacked from a Windows archive keeps its names as Shift_JIS bytes
# on disk: its boot script "開始.iet" is found by the UTF-8 name and by the
# Shift_JIS one that a Shift_JIS "system.ini" gives.
printf ';nothing to do\n' >"$game/$(printf '\212\112\216\156').iet"
for charset in UTF-8 SHIFT_JIS; do
    boot='開始.iet'
    [ "$charset" = SHIFT_JIS ] && boot='\212\112\216\156.iet'
    printf "[WINDOWS]\nFORCE_SOFTWARE_RENDER=1\nWIDTH=640\nHEIGHT=480\nCHARSET=$charset\nBOOT=$boot\n" >"$game/system.ini"
    "$game/velmora" 2>"$game/err"; status=$?
    check "a Shift_JIS file name on disk boots ($charset game)" [ "$status" -eq 0 ]
    check "... without a start-up error" sh -c "! grep -q '起動エラー' '$game/err'"
done
rm -f "$game/$(printf '\212\112\216\156').iet"

# Screen-saver switches: "/p" ends quietly, no switch shows the title, "/s" runs.
printf '[WINDOWS]\nFORCE_SOFTWARE_RENDER=1\nSCREEN_SAVER=1\nSCREEN_SAVER_TITLE=Saver Title\n' >"$game/system.ini"
"$game/velmora" /p 1234 2>"$game/err"; status=$?
check "preview ends quietly" [ "$status" -eq 0 -a ! -s "$game/err" ]
"$game/velmora" /c 2>"$game/err"; status=$?
check "settings request shows the title" [ "$status" -eq 0 ]
check "the title is shown" grep -q "Saver Title" "$game/err"
"$game/velmora" /S 2>"$game/err"; status=$?
check "/S runs the game" [ "$status" -eq 0 ]

# Single instance: a second start ends while the first runs, saying why on
# standard error; after the first is killed, a new one starts. The script
# says it runs (the lock is taken before), then keeps the game busy.
instance="velmora-process-test-$$"  # not "name", which check sets
lock="$XDG_RUNTIME_DIR/velmora-$(id -u)-$instance.lock"
printf '[WINDOWS]\nFORCE_SOFTWARE_RENDER=1\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=1\nPREVENT_MULTIPLE_PROCESS=%s\n' \
    "$instance" >"$game/system.ini"
printf '[lua]\nfunction spin() while true do end end\n[/lua]\n[debugprint level=1 data=running]\n[calllua function=spin]\n' \
    >"$game/main.iet"
# running OUTPUT: the instance writing OUTPUT has booted (and so holds the lock); 30 s at most.
running() {
    for attempt in $(seq 300); do grep -q "running" "$1" 2>/dev/null && return 0; sleep 0.1; done
    return 1
}
"$game/velmora" >"$game/first" 2>/dev/null &
first=$!
check "the first instance runs" running "$game/first"
"$game/velmora" 2>"$game/err"; status=$?
check "a second instance ends with status 0" [ "$status" -eq 0 ]
check "... saying why" grep -qF "The game does not start, since a copy of it is running already (PREVENT_MULTIPLE_PROCESS \"$instance\" of system.ini)." "$game/err"
kill -9 "$first"; wait "$first" 2>/dev/null
"$game/velmora" >"$game/third" 2>/dev/null &
third=$!
check "after kill -9 a new instance starts" running "$game/third"
kill -9 "$third"; wait "$third" 2>/dev/null

# A lock file that is not the player's own, made and held by another user
# (as root the file is given away; otherwise its mode 0644 alone makes it
# foreign), is not taken: the game starts all the same and says so, and the
# file stays as it was.
rm -f "$lock"
printf 'theirs' >"$lock"; chmod 0644 "$lock"
why="has a mode other than 0600"
if [ "$(id -u)" -eq 0 ]; then chown 12345 "$lock"; why="belongs to another user"; fi
exec 9<"$lock"; flock -n 9  # held as that user's running game would hold it
printf '[WINDOWS]\nFORCE_SOFTWARE_RENDER=1\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=1\nPREVENT_MULTIPLE_PROCESS=%s\n' \
    "$instance" >"$game/system.ini"
printf '[debugprint level=1 data=started]\n' >"$game/main.iet"
"$game/velmora" 9<&- >"$game/out" 2>"$game/err"; status=$?
check "a foreign lock file keeps no one out" grep -q "started" "$game/out"
check "... and the game ends as usual" [ "$status" -eq 0 ]
check "... which is said" grep -qF "The single-instance lock of PREVENT_MULTIPLE_PROCESS \"$instance\" is not used, since its file $lock $why: the game starts without it." "$game/err"
check "... and left as it was" [ "$(cat "$lock")" = theirs ]
exec 9<&-

[ "$failures" -eq 0 ]
