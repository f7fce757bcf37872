#!/bin/sh
# A player's paste into a text field under a real X server, the clipboard
# held by another program (xclip): the game keeps answering, and a SIGTERM
# afterwards ends it through its close path (autosave.dat and saveg.dat
# written after the paste, exit status 0). One case per run:
#   field_line      one line without a line break into the "ime" tag's
#                   field, then Enter: the game goes on with the text
#   dialog_line     the same into the "dialog" tag's input panel
#   field_million   a million characters and a line break into the field,
#                   then SIGTERM at once
#   dialog_million  the same into the dialog's panel
# Each case has an X server of its own (Xvfb).
# Usage: text_field_paste.sh ENGINE GAME CASE
set -eu
engine=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); game=$(cd "$2" && pwd); case="$3"
games=$(cd "$(dirname "$0")" && pwd)
. "$games/player.sh"
driver="text_field_paste ($case)"
. "$games/x_game.sh"
case "$case" in dialog_*) touch ask_by_dialog ;; esac

# The clipboard as another program holds it, until the test ends.
case "$case" in
*_line) printf 'テキスト' ;;
*_million) python3 -c 'import sys; sys.stdout.write("x" * 1000000 + "\n")' ;;
esac >"$work/clipboard"
xclip -selection clipboard -quiet <"$work/clipboard" >/dev/null 2>&1 &
others=$!
for attempt in $(seq 100); do
    [ "$(xclip -o -selection clipboard 2>/dev/null | wc -c)" -eq "$(wc -c <"$work/clipboard")" ] && break
    sleep 0.05
done

./velmora >actual.log 2>stderr.log &
pid=$!
reached waiting || fail "the game never waited"
game_window || fail "no game window"
sleep 1.1  # the field's Enter counts after its first second, the dialog's after half a second
touch pasted
xdotool key ctrl+v
case "$case" in
*_line)
    sleep 0.3
    xdotool key Return
    reached entered 10 || fail "Enter after the paste was not taken"
    grep -q ": abテキスト\$" actual.log || fail "the field did not hold the pasted line"
    ;;
*_million)
    sleep 0.3
    ;;
esac
kill -TERM "$pid" 2>/dev/null || fail "the game ended before the signal"

ended 10 || fail "the game did not end within 10 s"
[ "$status" -eq 0 ] || fail "the game ended with status $status"
[ autosave.dat -nt pasted ] && [ saveg.dat -nt pasted ] || fail "autosave.dat and saveg.dat were not written after the paste"
echo "text_field_paste ($case): the game took the paste and ended through its close path"
