# A 100 ms square wave.
set -eu
sh "$1/write_wave.sh" beep.wav 44
