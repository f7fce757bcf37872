# The pictures: a background, the slider's track and knob, and the two
# pictures of the click-wait glyph.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from png_data import write
write("bg.png", 320, 240, 2, lambda x, y: (x * 255 // 319, y * 255 // 239, 96))
write("track.png", 100, 8, 2, lambda x, y: (200, 200, 200))
write("knob.png", 8, 16, 2, lambda x, y: (250, 60, 60))
write("glyph1.png", 8, 8, 6, lambda x, y: (255, 255, 255, 255 if x <= y else 0))
write("glyph2.png", 8, 8, 6, lambda x, y: (120, 120, 255, 255 if x <= y else 0))
PY
