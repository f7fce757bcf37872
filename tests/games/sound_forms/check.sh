# Each file is heard whole, every sample as it must play; stereo files on
# their two sides, mono ones on both.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from sound_output import follow, samples, sides

left, right = sides()
for name, channels in (("pcm24", 2), ("sox32", 1), ("float32", 1), ("float64", 2)):
    expected = samples(name + ".pcm")
    follow(left, name + ", left", expected[0::channels], len(expected) // channels)
    follow(right, name + ", right", expected[channels - 1::channels], len(expected) // channels)
PY
