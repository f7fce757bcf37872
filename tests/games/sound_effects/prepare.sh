# The game's sounds: short WAVE files, a malformed one, and an Ogg Vorbis
# file of the installed sound theme under its own ".oga" extension.
set -eu
sh "$1/write_wave.sh" beep.wav 44   # 100 ms
sh "$1/write_wave.sh" tone.wav 441  # 1 s
printf 'RIFF\004\000\000\000WAVEjunk' >broken.wav
cp /usr/share/sounds/freedesktop/stereo/bell.oga bell.oga
