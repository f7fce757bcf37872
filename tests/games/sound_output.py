# The output that SDL's disk driver captured for a whole-game test (16-bit
# stereo at 44100 Hz, in output.raw), and how long a sound is heard in it
# sample for sample: for the check.sh of games whose environment names that
# driver.
import array
import sys


def samples(path):
    """The 16-bit little-endian samples of a file."""
    data = array.array("h")
    with open(path, "rb") as f:
        raw = f.read()
    data.frombytes(raw[: len(raw) // 2 * 2])
    return data


def sides(path="output.raw"):
    """The left and the right side of the output."""
    output = samples(path)
    return output[0::2], output[1::2]


def follow(side, name, expected, least):
    """Ends the check unless side plays expected, from where its first 64
    samples are first heard, right for at least least samples."""
    start, key, haystack = -1, expected[:64].tobytes(), side.tobytes()
    while True:
        start = haystack.find(key, start + 1)
        if start < 0 or start % 2 == 0:
            break
    if start < 0:
        sys.exit(f"{name}: its start is never heard")
    heard = side[start // 2:start // 2 + len(expected)]
    right = len(heard)
    if heard != expected[:len(heard)]:
        right = next(i for i, (a, b) in enumerate(zip(heard, expected)) if a != b)
    if right < least:
        sys.exit(f"{name}: heard right for {right} frames from its start, then not")
    print(f"{name}: right for {right} frames")
