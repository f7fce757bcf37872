# The files as the common tools wrote them (the forms fixtures), a ground of
# one colour, and a pattern whose every pixel a capture at its own size must
# keep: white pixels among black ones, orange beside darker pixels.
set -eu
forms="$1/../fixtures/graphics/forms"
sounds="$1/../fixtures/sound"
cp "$forms/grey8.png" "$forms/grey16.png" "$forms/grey_progressive.jpg" "$forms/rgb8_trns.png" "$forms/rgb8.png" \
    "$forms/mask.png" "$forms/masked.ogv" "$forms/masked_m.ogv" .
cp "$sounds/pcm16_extensible.wav" "$sounds/float_extensible.wav" "$sounds/pcm24_extensible.wav" .
PYTHONPATH="$1" python3 - <<'PY'
from png_data import write
write("ground.png", 160, 96, 2, lambda x, y: (40, 80, 160))
write("pattern.png", 32, 16, 2,
      lambda x, y: (255, 255, 255) if (x + y) % 5 == 0 else (225, 59, 3) if x % 3 == 0 else (32, 16, 16))
PY
