#!/usr/bin/env python3
"""Prints the golden rows of layer_blend_test.cpp: every cell of the software
layer blend tables (target format, mode, source format, opacity below 255 or
full) applied to the test's seven target and source pixels, written from the
formulas with single-precision steps emulated. Run it and paste its output."""
import struct

SOURCE = [(200, 100, 50, 128), (10, 250, 128, 0), (0x30, 0x20, 0x10, 77), (255, 255, 255, 255),
          (0, 0, 0, 255), (90, 180, 33, 200), (17, 240, 99, 1)]
TARGET = [(40, 80, 120, 200), (255, 0, 77, 0), (90, 91, 92, 255), (128, 64, 32, 64),
          (7, 200, 250, 0), (250, 250, 250, 250), (0, 0, 0, 0)]
KEY = 0x102030
OPACITY = 100


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def sh(x):  # [x]: divided by 256, rounded down
    return x >> 8


def m255(x):
    return min(x, 255)


def div(x, t):  # F(x ÷ T)
    return int(f32(f32(float(x)) / f32(f32(float(t)) / 255.0)))


def key(s):
    return s[0] + 256 * s[1] + 65536 * s[2] == KEY


# Each blend takes (d, s, o) as lists [b, g, r, a] and returns the new d.
def colour(d, fn, skip=False):
    return d if skip else [fn(d[c], c) for c in range(3)] + [d[3]]


def to_alpha(d, t, fn):
    return d if t == 0 else [div(fn(d[c], c), t) for c in range(3)] + [t]


def opaque_target(mode, alpha_source, full):
    def blend(d, s, o):
        sa = s[3]
        if mode == 0:
            if not alpha_source:
                return list(s) if full else colour(d, lambda x, c: x + (o * (s[c] - x) >> 8))  # all four bytes
            if full:
                return colour(d, lambda x, c: x + sh((s[c] - x) * sa), sa == 0)
            return colour(d, lambda x, c: x + sh(sh(o * (s[c] - x)) * sa), sa == 0)
        if mode == 1:
            if not alpha_source:
                return colour(d, lambda x, c: m255(x + s[c])) if full else colour(d, lambda x, c: m255(x + (o * s[c] >> 8)))
            if full:
                return colour(d, lambda x, c: m255(s[c] * sa // 256 + x), sa == 0)
            return colour(d, lambda x, c: m255(sh(sh(o * s[c]) * sa) + x), sa == 0)
        if mode == 2:
            if not alpha_source:
                if full:
                    return colour(d, lambda x, c: s[c] * x >> 8)
                return colour(d, lambda x, c: (255 - (o * (255 - s[c]) >> 8)) * x >> 8)
            if full:
                return colour(d, lambda x, c: (255 - ((255 - s[c]) * sa >> 8)) * x >> 8, sa == 0)
            return colour(d, lambda x, c: sh((255 - sh(sh(o * (255 - s[c])) * sa)) * x), sa == 0)
        if mode == 3:
            if full:
                return colour(d, lambda x, c: s[c], key(s))
            return colour(d, lambda x, c: x + (o * (s[c] - x) >> 8), key(s))
        if mode == 4:
            def screen(x, y):
                return m255(x + y - sh(y * x))
            if not alpha_source:
                if full:
                    return colour(d, lambda x, c: m255(s[c] + x - s[c] * x // 256))
                return colour(d, lambda x, c: screen(x, sh(o * s[c])))
            if full:
                return colour(d, lambda x, c: screen(x, sh(s[c] * sa)), sa == 0)
            return colour(d, lambda x, c: screen(x, sh(sh(o * s[c]) * sa)), sa == 0)
    return blend


def alpha_target(mode, alpha_source, full):
    def blend(d, s, o):
        sa, da = s[3], d[3]
        m = sh(o * sa)
        if mode == 0:
            if not alpha_source:
                if full:
                    return s[:3] + [255]
                return to_alpha(d, sh((255 - o) * da) + o, lambda x, c: sh(sh(x * da) * (255 - o)) + sh(o * s[c]))
            if full:
                fsa, fda = float(sa), float(da)
                w = f32(f32(255.0 - fsa) / 255.0)
                u = f32(f32(fda * w) + fsa)
                if u < 0.5:
                    return d
                out = []
                for c in range(3):
                    num = f32(f32(s[c] * f32(fsa / 255.0)) + f32(d[c] * f32(f32(fda / 255.0) * w)))
                    out.append(int(f32(num / f32(u / 255.0))))
                return out + [int(u)]
            return to_alpha(d, sh(da * (255 - m)) + m, lambda x, c: sh(sh(x * da) * (255 - m)) + sh(m * s[c]))
        if mode == 1:
            if not alpha_source:
                if full:
                    return [m255(d[c] + s[c]) * da // 256 + ((255 - da) * s[c] >> 8) for c in range(3)] + [255]
                return to_alpha(d, o + sh(da * (255 - o)), lambda x, c: sh(o * sh(m255(x + s[c]) * da))
                                + sh(sh(x * da) * (255 - o)) + sh(sh(o * s[c]) * (255 - da)))
            if full:
                return to_alpha(d, sa + sh(da * (255 - sa)), lambda x, c: sh(sh(m255(s[c] + x) * da) * sa)
                                + sh(sh(s[c] * sa) * (255 - da)) + sh(sh(x * da) * (255 - sa)))
            return to_alpha(d, sh(da * (255 - m)) + m, lambda x, c: sh(sh(m255(x + s[c]) * da) * m)
                            + sh(sh(x * da) * (255 - m)) + sh(sh(m * s[c]) * (255 - da)))
        if mode == 2:
            if not alpha_source:
                if full:
                    return [d[c] * da // 256 * s[c] // 256 + (s[c] * (255 - da) >> 8) for c in range(3)] + [255]

                def mul_o(x, c):
                    xx, y = sh(o * s[c]), sh(x * da)
                    return sh((255 - o) * y) + sh(y * xx) + sh(xx * (255 - da))
                return to_alpha(d, sh((255 - o) * da) + o, mul_o)
            weight = sa if full else m

            def mul(x, c):
                xx, y = sh(s[c] * weight), sh(x * da)
                return sh(xx * y) + sh(y * (255 - weight)) + sh(xx * (255 - da))
            return to_alpha(d, (sa + sh(da * (255 - sa))) if full else (sh(da * (255 - m)) + m), mul)
        if mode == 3:
            if key(s):
                return d
            if full:
                return s[:3] + [255]
            return to_alpha(d, sh((255 - o) * da) + o, lambda x, c: sh(sh(x * da) * (255 - o)) + sh(o * s[c]))
        if mode == 4:
            if not alpha_source:
                if full:
                    return [m255(sh(d[c] * da) + sh(s[c] * (255 - sh(d[c] * da)))) for c in range(3)] + [255]
                return to_alpha(d, sh((255 - o) * da) + o,
                                lambda x, c: sh(sh(o * s[c]) * (255 - sh(x * da))) + sh(x * da))
            if full:
                return to_alpha(d, sa + sh((255 - sa) * da),
                                lambda x, c: sh(x * da) + sh(sh(s[c] * sa) * (255 - sh(x * da))))
            return to_alpha(d, sh((255 - m) * da) + m,
                            lambda x, c: sh(sh(m * s[c]) * (255 - sh(x * da))) + sh(x * da))
    return blend


for target_format, table in ((1, opaque_target), (2, alpha_target)):
    for mode in range(5):
        for source_format in (1, 2):
            for opacity in (OPACITY, 255):
                blend = table(mode, source_format == 2, opacity == 255)
                row = [blend(list(d), list(s), opacity) for d, s in zip(TARGET, SOURCE)]
                text = ''.join('%02x' % b for pixel in row for b in pixel)
                print('    {%d, %d, %d, %d, "%s"},' % (target_format, mode, source_format, opacity, text))
