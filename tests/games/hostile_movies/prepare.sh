# The hostile movies, made here: MJA movies whose clock cannot advance, a
# Theora movie of 3 KB whose header claims 16000 x 16000, one that claims a
# frame every 136 years, a full-window movie whose last time stamp lies a
# year ahead, and named pipes where a movie and a picture should be.
set -eu
python3 - <<'PY'
import struct
for name, rate in (("zero.mja", 0), ("ffffffff.mja", 0xFFFFFFFF)):
    with open(name, "wb") as f:
        f.write(b"MJA\0" + struct.pack("<I", rate))
        for _ in range(3):
            f.write(struct.pack("<I", 4) + b"\xff\xd8\xff\xd9")
PY
"$VELMORA_THEORA_FILE" huge.ogv 60 30 16000 16000
"$VELMORA_THEORA_FILE" slow.ogv 30 1/4294967295
"$VELMORA_MOVIE_FILE" late.mkv 10 30 late
mkfifo pipe.ogv pipe.png
