# The save the signal came in finished, then the close saved (the slot
# saves load again: run_game.sh checks that), and the game ended normally.
set -eu
test "$(cat exit_status)" = 0
test -f long.dat && test -f autosave.dat && test -f saveg.dat
sh "$1/saved_at_close.sh"
