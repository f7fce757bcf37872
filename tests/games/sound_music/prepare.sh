# The game's music: a one-second WAVE file.
set -eu
sh "$1/write_wave.sh" tone.wav 441
