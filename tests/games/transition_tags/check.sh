# The captures, read by Python's zlib rather than the engine's decoder: a
# PNG signature, the size asked for, and image data of exactly that size.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from png_data import read
def check(name, width, height):
    (w, h, depth, kind), pixels = read(name)
    assert (w, h) == (width, height), "%s: %dx%d" % (name, w, h)
    channels = {0: 1, 2: 3, 6: 4}[kind]
    assert len(pixels) == h * (1 + w * channels), name + ": short image data"
check("save/shot.png", 320, 240)
check("save/thumb.dat", 64, 48)
PY
for absent in save/small.png save/none.png escape.png; do
    if [ -e "$absent" ]; then echo "$absent was written" >&2; exit 1; fi
done
