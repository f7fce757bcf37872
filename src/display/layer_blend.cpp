// The blend-selection tables of software layer drawing, and the blends that
// the layer does in place rather than through a named row routine.
#include "display/layer_blend.h"

#include "display/layer.h"
#include "display/pixel_routines.h"

namespace velmora {
namespace {

// Every cell of the tables has this shape: (target, source, rect, opacity, colour key).
using Blend = void (*)(ISurface&, ISurface&, const BlitRect&, int, int);

// Adapts a routine that takes neither opacity nor colour key to the table's cell shape; both
// trailing ints are ignored.
template <void (*Routine)(ISurface&, ISurface&, const BlitRect&)>
void AtFull(ISurface& target, ISurface& source, const BlitRect& rect, int, int) {
    Routine(target, source, rect);
}

// Passes the opacity through and drops the colour key.
template <void (*Routine)(ISurface&, ISurface&, const BlitRect&, int)>
void WithOpacity(ISurface& target, ISurface& source, const BlitRect& rect, int opacity, int) {
    Routine(target, source, rect, opacity);
}

// Runs channel(d, s, a) on the colour bytes of every pixel (a: the source's
// fourth byte); the target's fourth byte stays.
template <typename Channel>
void ForEachColourByte(ISurface& target, ISurface& source, const BlitRect& rect, Channel channel) {
    // Only the first three bytes of each pixel are written; the source's fourth byte reaches the
    // channel as its weight.
    ForEachBlitPixel(target, source, rect, [channel](uint8_t* d, const uint8_t* s) {
        // The channel works on ints and is narrowed here, so each blend keeps its result within
        // 0..255 itself, by Min255 or by its formula.
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(channel(d[c], s[c], s[3]));
    });
}

// In place, into an opaque target.
void NormalOpacity(ISurface& target, ISurface& source, const BlitRect& rect, int w, int) {
    // Moves the target toward the source by w/256 of the gap: d=0, s=255, w=128 gives 32640>>8 =
    // 127.
    ForEachColourByte(target, source, rect, [w](int d, int s, int) { return d + (w * (s - d) >> 8); });
}
void Add(ISurface& target, ISurface& source, const BlitRect& rect, int, int) {
    // Saturating add: 200 + 100 gives 255.
    ForEachColourByte(target, source, rect, [](int d, int s, int) { return Min255(d + s); });
}
void AddOpacity(ISurface& target, ISurface& source, const BlitRect& rect, int w, int) {
    // The source is scaled by opacity before the add: w=128, s=200 adds 100.
    ForEachColourByte(target, source, rect, [w](int d, int s, int) { return Min255(d + (w * s >> 8)); });
}
void AddAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int, int) {
    // A clear source pixel leaves the target; a full one adds s*255/256, so 255 adds 254.
    ForEachColourByte(target, source, rect, [](int d, int s, int a) { return a != 0 ? Min255(s * a / 256 + d) : d; });
}
void Multiply(ISurface& target, ISurface& source, const BlitRect& rect, int, int) {
    // The divide by 256 darkens slightly: white over white gives 65025>>8 = 254.
    ForEachColourByte(target, source, rect, [](int d, int s, int) { return s * d >> 8; });
}
void MultiplyOpacity(ISurface& target, ISurface& source, const BlitRect& rect, int w, int) {
    // Opacity pulls the source toward white before multiplying: w=0 leaves about d, while w=128
    // with a black source gives 255-127 = 128, halving d.
    ForEachColourByte(target, source, rect, [w](int d, int s, int) { return (255 - (w * (255 - s) >> 8)) * d >> 8; });
}
void MultiplyAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int, int) {
    // The same as MultiplyOpacity with the source's alpha as the weight; alpha 0 leaves the target
    // as it is.
    ForEachColourByte(target, source, rect,
                      [](int d, int s, int a) { return a != 0 ? (255 - ((255 - s) * a >> 8)) * d >> 8 : d; });
}
void Key(ISurface& target, ISurface& source, const BlitRect& rect, int, int key) {
    ForEachBlitPixel(target, source, rect, [key](uint8_t* d, const uint8_t* s) {
        // Pixels matching the key are skipped; others copy their colour, and the target's fourth
        // byte and the opacity are untouched.
        if (!MatchesColorKey(s, key)) d[0] = s[0], d[1] = s[1], d[2] = s[2];
    });
}
void KeyOpacity(ISurface& target, ISurface& source, const BlitRect& rect, int w, int key) {
    ForEachBlitPixel(target, source, rect, [w, key](uint8_t* d, const uint8_t* s) {
        if (MatchesColorKey(s, key)) return;
        // Non-key pixels move toward the source by w/256, as in NormalOpacity.
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(d[c] + (w * (s[c] - d[c]) >> 8));
    });
}
void Screen(ISurface& target, ISurface& source, const BlitRect& rect, int, int) {
    // Screen brightens: s=d=128 gives 256-64 = 192.
    ForEachColourByte(target, source, rect, [](int d, int s, int) { return Min255(s + d - s * d / 256); });
}

// In place, into a target with alpha: the result is opaque.
void AddToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int, int) {
    ForEachBlitPixel(target, source, rect, [](uint8_t* d, const uint8_t* s) {
        // The target's alpha weights the added colour against the plain source: da=0 gives about
        // s, da=255 about the saturated sum.
        const int da = d[3];
        for (int c = 0; c < 3; ++c) {
            d[c] = static_cast<uint8_t>(Min255(d[c] + s[c]) * da / 256 + ((255 - da) * s[c] >> 8));
        }
        // The result is opaque whatever the target held.
        d[3] = 255;
    });
}
void MultiplyToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int, int) {
    ForEachBlitPixel(target, source, rect, [](uint8_t* d, const uint8_t* s) {
        const int da = d[3];
        for (int c = 0; c < 3; ++c) {
            // The same weighting as AddToAlpha: da=0 gives about the source, da=255 about the
            // product.
            d[c] = static_cast<uint8_t>(d[c] * da / 256 * s[c] / 256 + (s[c] * (255 - da) >> 8));
        }
        d[3] = 255;
    });
}
void KeyToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int, int key) {
    ForEachBlitPixel(target, source, rect, [key](uint8_t* d, const uint8_t* s) {
        // Non-key pixels become opaque source colour; key pixels keep the target's colour and
        // alpha.
        if (!MatchesColorKey(s, key)) d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
    });
}
void KeyOpacityToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int w, int key) {
    // The shared routine takes the key before the opacity.
    KeyPixelsOpacityToAlpha(target, source, rect, key, w);
}

// [mode][source: opaque, alpha][opacity below 255, full]
using BlendTable = Blend[5][2][2];

// Rows are modes 0..4 in order; the colour-key row is the same for both source formats, so mode 3
// ignores source alpha.
const BlendTable kIntoOpaque = {
    {{NormalOpacity, AtFull<CopyPixels>}, {WithOpacity<BlendPixelsAlphaOpacity>, AtFull<BlendPixelsAlpha>}},
    {{AddOpacity, Add}, {WithOpacity<AddPixelsAlphaOpacity>, AddAlpha}},
    {{MultiplyOpacity, Multiply}, {WithOpacity<MultiplyPixelsAlphaOpacity>, MultiplyAlpha}},
    {{KeyOpacity, Key}, {KeyOpacity, Key}},
    {{WithOpacity<ScreenPixelsOpacity>, Screen}, {WithOpacity<ScreenPixelsAlphaOpacity>, AtFull<ScreenPixelsAlpha>}},
};

// The same layout for a target with alpha, whose routines also write the target's fourth byte.
const BlendTable kIntoAlpha = {
    {{WithOpacity<BlendPixelsOpacityToAlpha>, AtFull<CopyPixelsOpaque>},
     {WithOpacity<BlendPixelsOverOpacity>, AtFull<BlendPixelsOver>}},
    {{WithOpacity<AddPixelsOpacityToAlpha>, AddToAlpha},
     {WithOpacity<AddPixelsAlphaOpacityToAlpha>, AtFull<AddPixelsAlphaToAlpha>}},
    {{WithOpacity<MultiplyPixelsOpacityToAlpha>, MultiplyToAlpha},
     {WithOpacity<MultiplyPixelsAlphaOpacityToAlpha>, AtFull<MultiplyPixelsAlphaToAlpha>}},
    {{KeyOpacityToAlpha, KeyToAlpha}, {KeyOpacityToAlpha, KeyToAlpha}},
    {{WithOpacity<ScreenPixelsOpacityToAlpha>, AtFull<ScreenPixelsToAlpha>},
     {WithOpacity<ScreenPixelsAlphaOpacityToAlpha>, AtFull<ScreenPixelsAlphaToAlpha>}},
};

}  // namespace

// The last index is opacity >= 255, so anything above 255 counts as full and anything below goes
// to the opacity routine as given.
void BlendLayerPixels(ISurface& target, ISurface& source, int sourceFormat, const BlitRect& rect, int mode,
                      int opacity, int colorKey) {
    // Any target format other than opaque or alpha, such as 8-bit, gets no table.
    const BlendTable* table = target.GetFormat() == kFormatOpaque  ? &kIntoOpaque
                              : target.GetFormat() == kFormatAlpha ? &kIntoAlpha
                                                                   : nullptr;
    // These checks keep the table index within bounds; a rejected call draws nothing and reports
    // nothing.
    if (!table || mode < kLayerNormal || mode > kLayerScreen ||
        (sourceFormat != kFormatOpaque && sourceFormat != kFormatAlpha)) {
        return;
    }
    (*table)[mode][sourceFormat == kFormatAlpha][opacity >= 255](target, source, rect, opacity, colorKey);
}

}  // namespace velmora
