# Writes the game of the rest and click benchmarks into a folder: a
# background and a character with soft edges, a half-transparent message
# window and a line of text in it, at a click wait.
#   python3 scene_game.py FOLDER WIDTH HEIGHT [PAGES | typical]
# With PAGES, each click clears the window and shows the next line, PAGES
# times, and the game then ends; without, the game rests at its first click
# wait. "typical" rests there in the scene of a real game: also a hidden menu
# layer, a name box (a message layer of its own) and an animated click-wait
# glyph of two pictures 200 ms apart that follows the text.
import math
import struct
import sys
import zlib

folder, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
typical = len(sys.argv) > 4 and sys.argv[4] == "typical"
pages = int(sys.argv[4]) if len(sys.argv) > 4 and not typical else 0


def png(name, w, h, kind, row):
    """An 8-bit PNG of colour type kind (2 RGB, 6 RGBA) whose row(y) gives the bytes of a row."""
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))
    data = b"".join(b"\0" + row(y) for y in range(h))
    with open(folder + "/" + name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, kind, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(data)) + chunk(b"IEND", b""))


png("bg.png", width, height, 2,
    lambda y: bytes(v for x in range(width) for v in (x * 255 // width, y * 255 // height, 96)))

# A head over a body, opaque inside and fading over two pixels at the edge.
cw, ch = width // 4, height * 3 // 4
def figure_row(y):
    out = bytearray()
    for x in range(cw):
        head = ch / 7 - math.hypot(x - cw / 2, y - ch / 6)
        body = min(cw / 3 - abs(x - cw / 2), y - ch / 3, ch - 1 - y)
        alpha = max(0, min(255, int((max(head, body) + 1) * 128)))
        out += bytes((240, 200, 160, alpha))
    return bytes(out)
png("chara.png", cw, ch, 6, figure_row)

# The click-wait glyph's two pictures: a small triangle, light and dim.
for name, level in (("glyph1.png", 255), ("glyph2.png", 140)):
    png(name, 16, 16, 6, lambda y, level=level: bytes(
        v for x in range(16) for v in ((level, level, level, 255) if x <= y < 16 - x else (0, 0, 0, 0))))

box_top, box_height = height * 7 // 10, height * 5 // 18
size = max(16, height // 26)
script = [
    "[&linetag allow=0]",  # English text starts with letters: no line commands
    "[lyc id=bg file=bg.png]",
    "[lyc id=chara file=chara.png]",
    "[lyprop id=chara left=%d top=%d]" % ((width - cw) // 2, height - ch),
    "[lyc id=window width=%d height=%d color=0x203060]" % (width - 40, box_height),
    "[lyprop id=window left=20 top=%d alpha=200]" % box_top,
]
if typical:
    script += [
        "[lyc id=menu width=%d height=%d color=0x302020]" % (width // 3, height // 2),
        "[lyc id=menu.item width=%d height=40 color=0x806060]" % (width // 3 - 40),
        "[lyprop id=menu visible=0]",
        "[anime mode=init id=glyph file=glyph1.png]",
        "[anime mode=add id=glyph file=glyph2.png time=200]",
        "[anime mode=end id=glyph time=400]",
        "[glyph layer=glyph homing=1 left=4 top=4]",
    ]
script += [
    "[trans type=0]",
    "[fontdefault size=%d left=60 top=%d width=%d height=%d color=0xffffff]"
    % (size, box_top + 24, width - 120, box_height - 48),
    "[fontinit]",
]
if typical:
    script += [
        "[chgmsg id=name]",
        "[font left=40 top=%d width=200 height=%d size=%d color=0xffe8a0]" % (box_top - size - 12, size + 8, size),
        "Aoi",
        "[scein]",
        "[/chgmsg]",
    ]
script += [
    "The quick brown fox jumps over the lazy dog, and the night goes on.",
    "[@]",
]
for page in range(pages):
    script += ["[rp]", "Page %d: the quick brown fox jumps over the lazy dog." % (page + 1), "[@]"]
script.append("[exit]")
with open(folder + "/main.iet", "w") as f:
    f.write("\n".join(script) + "\n")
