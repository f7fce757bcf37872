# Each run ended by the signal with the close's saves.
set -eu
test -f autosave.dat && test -f saveg.dat
sh "$1/signal_saved.sh"
