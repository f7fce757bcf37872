# The scripts are kept here in UTF-8 (*.txt) and become the game's Shift_JIS
# scripts (*.iet), the second run's too.
set -eu
printf 'not a font' > 壊れた.ttf  # a font file that FreeType cannot read
# A one-pixel RGB picture: not an animation's layer, not a movie, not a grey rule.
python3 -c 'import struct, zlib
def chunk(tag, body): return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))
open("色.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
    + chunk(b"IDAT", zlib.compress(b"\0\xff\0\0")) + chunk(b"IEND", b""))'
for source in *.txt second/*.txt; do sh "$1/to_shift_jis.sh" "$source" "${source%.txt}.iet"; done
