# Plain JPEG files written for the games' pictures, made by hand so that a
# test can ask for what no encoder at hand writes.
import struct


def segment(marker, data):
    """A marker segment: the marker, its length, its data."""
    return bytes([0xFF, marker]) + struct.pack(">H", len(data) + 2) + data


def progressive_grey(name, width, height, top):
    """A valid progressive grey JPEG, every block flat mid-grey, whose scans
    send the DC coefficients whole and then each AC coefficient on its own, a
    bit at a time from bit top (13 at most): 1 + 63 * (top + 1) scans of a
    few bytes each, every one of which goes over every block. Its blocks
    (width / 8 * height / 8) must be a multiple of 16384."""
    blocks = (width // 8) * (height // 8)
    assert width % 8 == 0 and height % 8 == 0 and blocks % 16384 == 0 and 0 <= top <= 13
    quant = segment(0xDB, bytes([0]) + bytes([1] * 64))
    frame = segment(0xC2, struct.pack(">BHHB", 8, height, width, 1) + bytes([1, 0x11, 0]))
    # DC table 0: one code "0", difference category 0. AC table 0: one code
    # "0", a run of 2^14 blocks that end at once (and 14 bits more of run).
    tables = segment(0xC4, bytes([0x00, 1] + [0] * 15 + [0x00]) + bytes([0x10, 1] + [0] * 15 + [0xE0]))

    def scan(first, last, before, after):
        return segment(0xDA, bytes([1, 1, 0, first, last, before << 4 | after]))

    bits = blocks // 16384 * 15  # for each run of 16384 blocks, the code and 14 bits of 0
    runs = bytes(bits // 8) + (bytes([(1 << (8 - bits % 8)) - 1]) if bits % 8 else b"")  # padded with ones
    body = scan(0, 0, 0, 0) + bytes(blocks // 8)  # one "0" a block
    for k in range(1, 64):
        body += scan(k, k, 0, top) + runs
        for bit in range(top, 0, -1):
            body += scan(k, k, bit, bit - 1) + runs
    with open(name, "wb") as f:
        f.write(b"\xFF\xD8" + quant + frame + tables + body + b"\xFF\xD9")
