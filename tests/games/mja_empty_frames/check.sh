# Ended by the signal with a save.
sh "$1/signal_saved.sh"
