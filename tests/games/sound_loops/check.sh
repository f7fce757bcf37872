# Each sound, from where its start is first heard whole, plays sample for
# sample as its file loops, for long enough to have looped at every half.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from array import array

from sound_output import follow, samples, sides

LONG_ENOUGH = 66150  # 1.5 s: a sound that stopped looping went wrong within 1 s


def looped(period, head=array("h")):
    """head once, then period for as long as the output may hold."""
    played = head + period
    while len(played) < 20 * 44100:
        played += period
    return played


left, right = sides()
follow(left, "music", looped(samples("music.pcm")), LONG_ENOUGH)
follow(right, "effect", looped(samples("effect.pcm")), LONG_ENOUGH)
# Faded in, the sound is whole from its second pass on.
follow(left, "faded", looped(samples("faded.pcm")), LONG_ENOUGH)
# The intro once, then its loop part again and again.
follow(right, "intro and loop part", looped(samples("pair_b.pcm"), samples("pair_a.pcm")), LONG_ENOUGH)
PY
