# A WAVE of 24-bit samples, which no player takes.
set -eu
python3 -c 'import struct
data = b"\0\0\0" * 100
fmt = struct.pack("<HHIIHH", 1, 1, 44100, 44100 * 3, 3, 24)
open("deep.wav", "wb").write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE"
    + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)'
