set -eu
sh "$1/write_wave.sh" beep.wav 44   # 100 ms
