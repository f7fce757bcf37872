# The movies, made here: one whose sound is at 384 kHz, one whose sound is
# in a form nothing decodes (an AVI's sound format tag unknown), and one of
# a picture followed by half an hour of sound.
set -eu
"$VELMORA_MOVIE_FILE" high.avi 15 30 sound=1,384000
"$VELMORA_MOVIE_FILE" unknown.avi 15 30 sound=1,44100
"$VELMORA_MOVIE_FILE" long.mkv 1 30 sound=1800,48000,mp2
python3 - <<'PY'
with open("unknown.avi", "r+b") as f:
    data = f.read()
    # The second stream format is the sound's WAVEFORMATEX, its format tag first.
    sound = data.find(b"strf", data.find(b"strf") + 4)
    assert data[sound + 8:sound + 10] == b"\x01\x00"
    f.seek(sound + 8)
    f.write(b"\x34\x12")
PY
