# The save the signal came in finished, then the close saved (the slot
# saves load again: run_game.sh checks that), and the game ended normally.
set -eu
test -f long.dat && test -f autosave.dat && test -f saveg.dat
sh "$1/signal_saved.sh"
