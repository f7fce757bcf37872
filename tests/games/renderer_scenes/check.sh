# Both renderers drew the scene alike: the GPU's capture against the
# software renderer's, pixel by pixel, within rounding; where a picture is
# scaled their filters differ a little more.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
import sys
from png_data import rows
gw, gh, gn, gpu = rows("save/gpu.png")
sw, sh, sn, soft = rows("save/software.png")
assert (gw, gh) == (sw, sh) == (320, 240), "sizes %dx%d and %dx%d" % (gw, gh, sw, sh)
# The scaled ball (the layer's centre stays) is filtered a little differently.
def scaled(x, y): return 76 <= x < 224 and 156 <= y < 228
# The shader's layer: its constant's magenta on the GPU, its own colour in software.
def tinted(x, y): return 256 <= x < 296 and 170 <= y < 210
def near(pixel, colour): return all(abs(a - b) <= 3 for a, b in zip(pixel, colour))
for x, y in ((258, 172), (293, 207)):
    assert near(gpu[y][x * gn:x * gn + 3], (255, 0, 255)), "the shader's layer on the GPU"
    assert near(soft[y][x * sn:x * sn + 3], (0x33, 0x66, 0x99)), "the shader's layer in software"
worst = {True: 0, False: 0}
for y in range(gh):
    for x in range(gw):
        if tinted(x, y): continue
        d = max(abs(gpu[y][x * gn + c] - soft[y][x * sn + c]) for c in range(3))
        worst[scaled(x, y)] = max(worst[scaled(x, y)], d)
print("largest difference: %d unscaled, %d scaled" % (worst[False], worst[True]), file=sys.stderr)
assert worst[False] <= 3 and worst[True] <= 16, "the renderers disagree"
PY
