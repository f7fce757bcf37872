# The game's pictures (those of the layer-tags game), the text tests' face
# of round metrics, and its sound: a one-second WAVE file for the looping
# music and effect.
set -eu
cp "$1/layer_tags/bg.png" "$1/layer_tags/chara.png" .
cp "$1/../fixtures/text/metrics.ttf" metrics.ttf
sh "$1/write_wave.sh" tone.wav 441
