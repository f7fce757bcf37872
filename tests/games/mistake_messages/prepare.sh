# A WAVE of six channels, which no player takes.
set -eu
python3 -c 'import struct
data = b"\0\0\0" * 600
fmt = struct.pack("<HHIIHH", 1, 6, 44100, 44100 * 18, 18, 24)
open("surround.wav", "wb").write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE"
    + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)'
