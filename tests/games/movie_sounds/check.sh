# The 384 kHz movie's sine (half scale: 16384) reached the sound device.
set -eu
python3 - <<'PY'
import array
samples = array.array("h", open("sound.raw", "rb").read())
peak = max((abs(v) for v in samples), default=0)
assert peak > 12000, "the loudest sample the device took is %d: the movie was not heard" % peak
PY
