# The signal ended the game with status 0 and the close's saves: saveg.dat
# holds the progress made after every refusal.
set -eu
sh "$1/signal_saved.sh"
python3 "$1/global_value.py" g.progress 2
