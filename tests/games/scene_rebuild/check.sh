# The scene captured before the save (first run) and after the load (second
# run) is the same picture, pixel for pixel.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from png_data import read
before, after = read("save/before.png"), read("save/after.png")
assert before[0] == after[0], "sizes differ: %s %s" % (before[0], after[0])
assert before[1] == after[1], "the scene after the load differs from the one saved"
assert len(set(before[1])) > 2, "the capture is blank"
PY
