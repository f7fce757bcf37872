// The 23 row routines. Integer arithmetic with shifts by 8 throughout, except
// the single-precision division by the new alpha of a target with alpha and
// the float blend of BlendPixelsOver; the results are those of the formulas
// to the bit, whatever the grouping of pixels.
#include "display/pixel_routines.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora {
namespace {

// The floor matters for negative products: with d = 255, s = 0 and a = 255, LerpPixel gets
// Shift(−65025) = −255, not −254, so the result reaches exactly 0.
int Shift(int x) { return x >> 8; }  // x / 256 rounded down, also below 0

// x divided by the float alpha / 255, truncated toward zero.
uint8_t DivideByAlpha(int x, int alpha) {
    // This turns a colour weighted by alpha back into a plain colour: x = 100 and alpha = 128 give
    // a divisor of 0.502 and a result of 199.
    return static_cast<uint8_t>(static_cast<int>(static_cast<float>(x) / (static_cast<float>(alpha) / 255.0f)));
}

// Colour bytes of an opaque target: d = channel(d, s); the fourth byte stays.
template <typename Channel>
void WriteColour(uint8_t* d, const uint8_t* s, Channel channel) {
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(channel(d[c], s[c]));
}

// Colour bytes of a target with alpha: d = channel(d, s) ÷ alpha, then the new
// alpha; nothing when it is 0. The channels read the old alpha, taken before.
template <typename Channel>
void WriteToAlpha(uint8_t* d, const uint8_t* s, int alpha, Channel channel) {
    if (alpha == 0) return;
    for (int c = 0; c < 3; ++c) d[c] = DivideByAlpha(channel(d[c], s[c]), alpha);
    d[3] = static_cast<uint8_t>(alpha);
}

// One screened channel, with d = 200 and x = 100: 300 − Shift(20000) = 300 − 78 = 222; Min255
// holds the sum to a byte.
int ScreenChannel(int d, int x) { return Min255(d + x - Shift(x * d)); }

void BlendOpacityToAlpha(uint8_t* d, const uint8_t* s, int o) {
    // The source alpha byte is not read: o alone stands for the source's coverage. With o = 128
    // and da = 255, the new alpha is Shift(127·255) + 128 = 126 + 128 = 254. The colour is the
    // target, weighted by da and by 255 − o, plus the source weighted by o.
    const int da = d[3];
    WriteToAlpha(d, s, Shift((255 - o) * da) + o,
                 [=](int dc, int sc) { return Shift(Shift(dc * da) * (255 - o)) + Shift(o * sc); });
}

#if defined(__SSE2__)
// Four pixels at once: (d·(256 − a) + s·a) >> 8 for each colour byte, which
// equals d + [(s − d)·a] and never leaves 16 bits; the fourth byte of d stays.
// a holds one weight 0..255 per pixel. With a = 0 the result is d, as
// skipping the pixel gives.
__m128i LerpFour(__m128i d, __m128i s, __m128i a) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
    // AlphaOfFour leaves each weight in the low byte of its 32-bit lane; the copy shifted into the
    // high half puts it in both 16-bit words of that pixel.
    const __m128i a16 = _mm_or_si128(a, _mm_slli_epi32(a, 16));  // the weight in both halves of each pixel
    // Doubling the lanes gives four 16-bit copies of each weight, lined up with the four widened
    // bytes of its pixel: pixels 0 and 1 go low, pixels 2 and 3 go high.
    const __m128i aLow = _mm_unpacklo_epi32(a16, a16), aHigh = _mm_unpackhi_epi32(a16, a16);
    const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, aLow)),
                                      _mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), aLow));
    const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, aHigh)),
                                       _mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), aHigh));
    const __m128i mixed = _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // The mask takes the fourth byte of each pixel from the old target, not from the mix.
    return _mm_or_si128(_mm_andnot_si128(alphaBytes, mixed), _mm_and_si128(alphaBytes, d));
}

__m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store(uint8_t* p, __m128i value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), value); }
__m128i AlphaOfFour(__m128i pixels) { return _mm_srli_epi32(pixels, 24); }
// cmpeq sets every byte of each lane that is 0, so the 16-bit byte mask is 0xFFFF only when all
// four lanes are 0.
bool AllZero(__m128i lanes) { return _mm_movemask_epi8(_mm_cmpeq_epi32(lanes, _mm_setzero_si128())) == 0xFFFF; }
#endif

// d + [(s − d)·a] on the colour bytes, skipping a = 0.
void LerpPixel(uint8_t* d, const uint8_t* s, int a) {
    // (d·(256 − a) + s·a) >> 8 = (256·d + (s − d)·a) >> 8 = d + Shift((s − d)·a), because 256·d is
    // a whole multiple of 256; so this gives the same bytes as LerpFour.
    if (a != 0) WriteColour(d, s, [a](int dc, int sc) { return dc + Shift((sc - dc) * a); });
}

}  // namespace

bool CanBlit(ISurface& target, ISurface& source, const BlitRect& rect) {
    if (!rect.valid || rect.width <= 0 || rect.height <= 0 || rect.sourceX < 0 || rect.sourceY < 0 ||
        rect.destX < 0 || rect.destY < 0) {
        return false;
    }
    const auto inside = [](ISurface& surface, int x, int y, int width, int height) {
        // The sums are taken in 64 bits, so an offset near the int limit cannot wrap past the size
        // check; a surface whose first row is null is refused.
        return surface.GetBytesPerPixel() == 4 && int64_t{x} + width <= surface.GetWidth() &&
               int64_t{y} + height <= surface.GetHeight() && surface.GetRow(0);
    };
    return inside(target, rect.destX, rect.destY, rect.width, rect.height) &&
           inside(source, rect.sourceX, rect.sourceY, rect.width, rect.height);
}

void CopyPixels(ISurface& target, ISurface& source, const BlitRect& rect) {
    // Each row is one memcpy of width·4 bytes, so the alpha byte is copied too.
    ForEachBlitRow(target, source, rect,
                   [&](uint8_t* d, const uint8_t* s) { std::memcpy(d, s, static_cast<size_t>(rect.width) * 4); });
}

void BlendPixelsAlpha(ISurface& target, ISurface& source, const BlitRect& rect) {
    ForEachBlitRow(target, source, rect, [&](uint8_t* d, const uint8_t* s) {
        int j = 0;
#if defined(__SSE2__)
        // Pixels go four at a time while four remain; the scalar loop takes what is left, which is
        // every pixel when SSE2 is absent.
        for (; j + 4 <= rect.width; j += 4, d += 16, s += 16) {
            const __m128i pixels = Load(s), alpha = AlphaOfFour(pixels);
            // Four fully transparent source pixels are not stored, because a lerp with a = 0
            // returns d.
            if (!AllZero(alpha)) Store(d, LerpFour(Load(d), pixels, alpha));
        }
#endif
        for (; j < rect.width; ++j, d += 4, s += 4) LerpPixel(d, s, s[3]);
    });
}

// d + [[o·(s − d)]·a] is a lerp of d towards m = d + [o·(s − d)] = (o·s + (256 − o)·d) >> 8.
void BlendPixelsAlphaOpacity(ISurface& target, ISurface& source, const BlitRect& rect, int opacity) {
    const int o = opacity;
    ForEachBlitRow(target, source, rect, [&](uint8_t* d, const uint8_t* s) {
        int j = 0;
#if defined(__SSE2__)
        // The opacity sits in each 32-bit lane, the layout that AlphaOfFour gives, so LerpFour
        // takes it as a weight for each pixel.
        const __m128i opacityLanes = _mm_set1_epi32(o);
        for (; j + 4 <= rect.width; j += 4, d += 16, s += 16) {
            const __m128i pixels = Load(s), alpha = AlphaOfFour(pixels);
            if (AllZero(alpha)) continue;
            const __m128i target = Load(d);
            // The inner lerp gives m of the formula above, and the outer one moves d towards m by
            // the source alpha.
            Store(d, LerpFour(target, LerpFour(target, pixels, opacityLanes), alpha));
        }
#endif
        for (; j < rect.width; ++j, d += 4, s += 4) {
            if (s[3] != 0) WriteColour(d, s, [&](int dc, int sc) { return dc + Shift(Shift(o * (sc - dc)) * s[3]); });
        }
    });
}

void CopyPixelsOpaque(ISurface& target, ISurface& source, const BlitRect& rect) {
    ForEachBlitPixel(target, source, rect, [](uint8_t* d, const uint8_t* s) {
        // Only B, G and R come from the source; the alpha byte becomes 255 whatever the source
        // holds.
        std::memcpy(d, s, 3);
        d[3] = 255;
    });
}

void BlendPixelsOpacityToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int opacity) {
    ForEachBlitPixel(target, source, rect,
                     [opacity](uint8_t* d, const uint8_t* s) { BlendOpacityToAlpha(d, s, opacity); });
}

// The one routine in float: the colour is the alpha-weighted mean of source
// and target, the alpha their union.
void BlendPixelsOver(ISurface& target, ISurface& source, const BlitRect& rect) {
    ForEachBlitPixel(target, source, rect, [](uint8_t* d, const uint8_t* s) {
        const float sa = s[3], da = d[3];
        const float w = (255.0f - sa) / 255.0f;
        // u is the union of the two alphas. With sa = 128 and da = 255, w = 127/255 and u = 127 +
        // 128 = 255, so each colour is s·0.502 + d·0.498, divided by 1.
        const float u = da * w + sa;
        // When both alphas are near 0, u is below 0.5; the pixel is left as it is instead of being
        // divided by about 0.
        if (u < 0.5f) return;
        for (int c = 0; c < 3; ++c) {
            const float mixed = s[c] * (sa / 255.0f) + d[c] * ((da / 255.0f) * w);
            d[c] = static_cast<uint8_t>(static_cast<int>(mixed / (u / 255.0f)));
        }
        d[3] = static_cast<uint8_t>(static_cast<int>(u));
    });
}

void BlendPixelsOverOpacity(ISurface& target, ISurface& source, const BlitRect& rect, int opacity) {
    ForEachBlitPixel(target, source, rect, [o = opacity](uint8_t* d, const uint8_t* s) {
        // m is the source alpha scaled by the opacity: o = 128 and sa = 255 give Shift(32640) =
        // 127. The rest follows BlendOpacityToAlpha with m in place of o.
        const int m = Shift(o * s[3]), da = d[3];
        WriteToAlpha(d, s, Shift(da * (255 - m)) + m,
                     [=](int dc, int sc) { return Shift(Shift(dc * da) * (255 - m)) + Shift(m * sc); });
    });
}

void AddPixelsAlphaOpacity(ISurface& target, ISurface& source, const BlitRect& rect, int opacity) {
    ForEachBlitPixel(target, source, rect, [o = opacity](uint8_t* d, const uint8_t* s) {
        const int sa = s[3];
        // The source is scaled by o and then by its alpha, added, and held at 255. With o = 128,
        // sc = 200, sa = 255 and dc = 100: Shift(25600) = 100, Shift(25500) = 99, result 199.
        if (sa != 0) WriteColour(d, s, [=](int dc, int sc) { return Min255(Shift(Shift(o * sc) * sa) + dc); });
    });
}

void AddPixelsOpacityToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int opacity) {
    ForEachBlitPixel(target, source, rect, [o = opacity](uint8_t* d, const uint8_t* s) {
        const int da = d[3];
        // There are three parts: the clamped sum where both are present (o·da), the target alone
        // (da·(255 − o)) and the source alone (o·(255 − da)); they add up under the new alpha o +
        // Shift(da·(255 − o)).
        WriteToAlpha(d, s, o + Shift(da * (255 - o)), [=](int dc, int sc) {
            return Shift(o * Shift(Min255(dc + sc) * da)) + Shift(Shift(dc * da) * (255 - o)) +
                   Shift(Shift(o * sc) * (255 - da));
        });
    });
}

void AddPixelsAlphaToAlpha(ISurface& target, ISurface& source, const BlitRect& rect) {
    ForEachBlitPixel(target, source, rect, [](uint8_t* d, const uint8_t* s) {
        const int sa = s[3], da = d[3];
        // This is AddPixelsOpacityToAlpha with the source alpha sa in place of o.
        WriteToAlpha(d, s, sa + Shift(da * (255 - sa)), [=](int dc, int sc) {
            return Shift(Shift(Min255(sc + dc) * da) * sa) + Shift(Shift(sc * sa) * (255 - da)) +
                   Shift(Shift(dc * da) * (255 - sa));
        });
    });
}

void AddPixelsAlphaOpacityToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int opacity) {
    ForEachBlitPixel(target, source, rect, [o = opacity](uint8_t* d, const uint8_t* s) {
        const int m = Shift(o * s[3]), da = d[3];
        WriteToAlpha(d, s, Shift(da * (255 - m)) + m, [=](int dc, int sc) {
            return Shift(Shift(Min255(dc + sc) * da) * m) + Shift(Shift(dc * da) * (255 - m)) +
                   Shift(Shift(m * sc) * (255 - da));
        });
    });
}

void ScreenPixelsOpacity(ISurface& target, ISurface& source, const BlitRect& rect, int opacity) {
    ForEachBlitPixel(target, source, rect, [o = opacity](uint8_t* d, const uint8_t* s) {
        // The opacity scales the source channel before the screen; the source alpha is not read.
        WriteColour(d, s, [=](int dc, int sc) { return ScreenChannel(dc, Shift(o * sc)); });
    });
}

void ScreenPixelsAlpha(ISurface& target, ISurface& source, const BlitRect& rect) {
    ForEachBlitPixel(target, source, rect, [](uint8_t* d, const uint8_t* s) {
        const int sa = s[3];
        // A source alpha of 0 makes x = 0, and ScreenChannel(d, 0) is d, so skipping the pixel
        // gives the same result.
        if (sa != 0) WriteColour(d, s, [=](int dc, int sc) { return ScreenChannel(dc, Shift(sc * sa)); });
    });
}

void ScreenPixelsAlphaOpacity(ISurface& target, ISurface& source, const BlitRect& rect, int opacity) {
    ForEachBlitPixel(target, source, rect, [o = opacity](uint8_t* d, const uint8_t* s) {
        const int sa = s[3];
        if (sa != 0) WriteColour(d, s, [=](int dc, int sc) { return ScreenChannel(dc, Shift(Shift(o * sc) * sa)); });
    });
}

void ScreenPixelsToAlpha(ISurface& target, ISurface& source, const BlitRect& rect) {
    ForEachBlitPixel(target, source, rect, [](uint8_t* d, const uint8_t* s) {
        const int da = d[3];
        WriteColour(d, s, [=](int dc, int sc) {
            // y is the target colour weighted by its alpha. The source counts as opaque, so the
            // result is y + Shift(sc·(255 − y)) and the alpha becomes 255.
            const int y = Shift(dc * da);
            return Min255(y + Shift(sc * (255 - y)));
        });
        d[3] = 255;
    });
}

void ScreenPixelsOpacityToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int opacity) {
    ForEachBlitPixel(target, source, rect, [o = opacity](uint8_t* d, const uint8_t* s) {
        const int da = d[3];
        // The new alpha is as in BlendOpacityToAlpha; the colour is the screen of the scaled
        // source against the weighted target y, before the division.
        WriteToAlpha(d, s, Shift((255 - o) * da) + o, [=](int dc, int sc) {
            const int y = Shift(dc * da);
            return Shift(Shift(o * sc) * (255 - y)) + y;
        });
    });
}

void ScreenPixelsAlphaToAlpha(ISurface& target, ISurface& source, const BlitRect& rect) {
    ForEachBlitPixel(target, source, rect, [](uint8_t* d, const uint8_t* s) {
        const int sa = s[3], da = d[3];
        WriteToAlpha(d, s, sa + Shift((255 - sa) * da), [=](int dc, int sc) {
            const int y = Shift(dc * da);
            return y + Shift(Shift(sc * sa) * (255 - y));
        });
    });
}

void ScreenPixelsAlphaOpacityToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int opacity) {
    ForEachBlitPixel(target, source, rect, [o = opacity](uint8_t* d, const uint8_t* s) {
        const int m = Shift(o * s[3]), da = d[3];
        WriteToAlpha(d, s, Shift((255 - m) * da) + m, [=](int dc, int sc) {
            const int y = Shift(dc * da);
            return Shift(Shift(m * sc) * (255 - y)) + y;
        });
    });
}

void MultiplyPixelsAlphaOpacity(ISurface& target, ISurface& source, const BlitRect& rect, int opacity) {
    ForEachBlitPixel(target, source, rect, [o = opacity](uint8_t* d, const uint8_t* s) {
        const int sa = s[3];
        if (sa == 0) return;
        // The darkening weight is 255 − sc, scaled by o and then by sa. With o = 254, sa = 255 and
        // sc = 0 it is Shift(253·255) = 252, so dc = 200 becomes Shift(3·200) = 2.
        WriteColour(d, s, [=](int dc, int sc) { return Shift((255 - Shift(Shift(o * (255 - sc)) * sa)) * dc); });
    });
}

void MultiplyPixelsOpacityToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int opacity) {
    ForEachBlitPixel(target, source, rect, [o = opacity](uint8_t* d, const uint8_t* s) {
        const int da = d[3];
        WriteToAlpha(d, s, Shift((255 - o) * da) + o, [=](int dc, int sc) {
            const int x = Shift(o * sc), y = Shift(dc * da);
            // x is the scaled source and y the alpha-weighted target. The target alone keeps
            // y·(255 − o), the overlap gets the product y·x, and the source alone adds x·(255 −
            // da).
            return Shift((255 - o) * y) + Shift(y * x) + Shift(x * (255 - da));
        });
    });
}

void MultiplyPixelsAlphaToAlpha(ISurface& target, ISurface& source, const BlitRect& rect) {
    ForEachBlitPixel(target, source, rect, [](uint8_t* d, const uint8_t* s) {
        const int sa = s[3], da = d[3];
        WriteToAlpha(d, s, sa + Shift(da * (255 - sa)), [=](int dc, int sc) {
            const int x = Shift(sc * sa), y = Shift(dc * da);
            return Shift(x * y) + Shift(y * (255 - sa)) + Shift(x * (255 - da));
        });
    });
}

void MultiplyPixelsAlphaOpacityToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int opacity) {
    ForEachBlitPixel(target, source, rect, [o = opacity](uint8_t* d, const uint8_t* s) {
        const int m = Shift(o * s[3]), da = d[3];
        WriteToAlpha(d, s, Shift(da * (255 - m)) + m, [=](int dc, int sc) {
            const int x = Shift(m * sc), y = Shift(dc * da);
            return Shift(x * y) + Shift(y * (255 - m)) + Shift(x * (255 - da));
        });
    });
}

void KeyPixelsOpacityToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int colorKey, int opacity) {
    ForEachBlitPixel(target, source, rect, [colorKey, opacity](uint8_t* d, const uint8_t* s) {
        // Only B, G and R are compared: with key 0xFF00FF, a pixel with B = 255, G = 0 and R = 255
        // is skipped whatever its alpha.
        if (!MatchesColorKey(s, colorKey)) BlendOpacityToAlpha(d, s, opacity);
    });
}

}  // namespace velmora
