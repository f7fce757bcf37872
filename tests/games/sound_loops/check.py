# The captured output: 16-bit stereo at 44100 Hz, the left side holding the
# sounds panned left, the right side those panned right.
import array
import sys

LONG_ENOUGH = 66150  # 1.5 s: a sound that stopped looping went wrong within 1 s


def samples(path):
    data = array.array("h")
    with open(path, "rb") as f:
        raw = f.read()
    data.frombytes(raw[: len(raw) // 2 * 2])
    return data


def follow(side, name, period, head=array.array("h")):
    """How long side plays head and then period again and again, from where
    their first 64 samples are first heard."""
    start, key, haystack = -1, (head + period)[:64].tobytes(), side.tobytes()
    while True:
        start = haystack.find(key, start + 1)
        if start < 0 or start % 2 == 0:
            break
    if start < 0:
        sys.exit(f"{name}: its start is never heard")
    heard = side[start // 2:]
    expected = head + period
    while len(expected) < len(heard):
        expected += period
    right = len(heard)
    if heard != expected[:len(heard)]:
        right = next(i for i, (a, b) in enumerate(zip(heard, expected)) if a != b)
    if right < LONG_ENOUGH:
        sys.exit(f"{name}: heard right for {right} frames from its start, then not")
    print(f"{name}: right for {right} frames")


output = samples("output.raw")
left, right = output[0::2], output[1::2]
follow(left, "music", samples("music.pcm"))
follow(right, "effect", samples("effect.pcm"))
# Faded in, the sound is whole from its second pass on.
follow(left, "faded", samples("faded.pcm"))
# The intro once, then its loop part again and again.
follow(right, "intro and loop part", samples("pair_b.pcm"), samples("pair_a.pcm"))
