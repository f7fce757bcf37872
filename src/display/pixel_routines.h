// The row routines of the software renderer: each combines the blit rectangle
// of a 32-bit source surface into a 32-bit target surface for one layer blend
// mode. Pixels are bytes B, G, R, A. Routines named ...Opacity take the
// layer's opacity o (0..255) and are used only when o is below 255; the others
// stand for o = 255. Routines that end in ToAlpha (and CopyPixelsOpaque,
// BlendPixelsOver) write into a target with alpha and set its alpha byte; the
// others write into an opaque target and leave its fourth byte alone.
// Each marks the target and then the source dirty, then walks the rectangle
// row by row. A rectangle that is not valid, or does not lie inside both
// surfaces, or a surface without 32-bit rows, draws nothing.
#pragma once
#include <cstdint>

#include "display/blit_rect.h"
#include "display/surface.h"

namespace velmora {

// The 32-bit row pointers of a blit, or false when the blit cannot be done (see above).
[[nodiscard]] bool CanBlit(ISurface& target, ISurface& source, const BlitRect& rect);

// Calls row(d, s) with the first target and source pixel of each row of the
// rectangle, after the dirty marks; nothing when CanBlit says no.
template <typename RowFunction>
void ForEachBlitRow(ISurface& target, ISurface& source, const BlitRect& rect, RowFunction row) {
    target.MarkDirty();
    source.MarkDirty();
    if (!CanBlit(target, source, rect)) return;
    for (int i = 0; i < rect.height; ++i) {
        row(target.GetRow(rect.destY + i) + rect.destX * 4, source.GetRow(rect.sourceY + i) + rect.sourceX * 4);
    }
}

// Calls pixel(d, s) with the four bytes of each target and source pixel.
template <typename PixelFunction>
void ForEachBlitPixel(ISurface& target, ISurface& source, const BlitRect& rect, PixelFunction pixel) {
    ForEachBlitRow(target, source, rect, [&](uint8_t* d, const uint8_t* s) {
        for (int j = 0; j < rect.width; ++j, d += 4, s += 4) pixel(d, s);
    });
}

// A channel sum held to the byte's range.
inline int Min255(int x) { return x > 255 ? 255 : x; }

// True when the pixel's bytes B, G, R read as B + 256·G + 65536·R equal key.
inline bool MatchesColorKey(const uint8_t* pixel, int key) {
    return pixel[0] + (pixel[1] << 8) + (pixel[2] << 16) == key;
}

// Normal blending.
void CopyPixels(ISurface& target, ISurface& source, const BlitRect& rect);  // all four bytes as they are
void BlendPixelsAlpha(ISurface& target, ISurface& source, const BlitRect& rect);
void BlendPixelsAlphaOpacity(ISurface& target, ISurface& source, const BlitRect& rect, int opacity);
void CopyPixelsOpaque(ISurface& target, ISurface& source, const BlitRect& rect);  // target alpha 255
void BlendPixelsOpacityToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int opacity);
void BlendPixelsOver(ISurface& target, ISurface& source, const BlitRect& rect);
void BlendPixelsOverOpacity(ISurface& target, ISurface& source, const BlitRect& rect, int opacity);

// Add.
void AddPixelsAlphaOpacity(ISurface& target, ISurface& source, const BlitRect& rect, int opacity);
void AddPixelsOpacityToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int opacity);
void AddPixelsAlphaToAlpha(ISurface& target, ISurface& source, const BlitRect& rect);
void AddPixelsAlphaOpacityToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int opacity);

// Screen.
void ScreenPixelsOpacity(ISurface& target, ISurface& source, const BlitRect& rect, int opacity);
void ScreenPixelsAlpha(ISurface& target, ISurface& source, const BlitRect& rect);
void ScreenPixelsAlphaOpacity(ISurface& target, ISurface& source, const BlitRect& rect, int opacity);
void ScreenPixelsToAlpha(ISurface& target, ISurface& source, const BlitRect& rect);  // target alpha 255
void ScreenPixelsOpacityToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int opacity);
void ScreenPixelsAlphaToAlpha(ISurface& target, ISurface& source, const BlitRect& rect);
void ScreenPixelsAlphaOpacityToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int opacity);

// Multiply.
void MultiplyPixelsAlphaOpacity(ISurface& target, ISurface& source, const BlitRect& rect, int opacity);
void MultiplyPixelsOpacityToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int opacity);
void MultiplyPixelsAlphaToAlpha(ISurface& target, ISurface& source, const BlitRect& rect);
void MultiplyPixelsAlphaOpacityToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int opacity);

// Colour key: source pixels of the key colour (0xRRGGBB) are skipped, the
// others blended as by BlendPixelsOpacityToAlpha.
void KeyPixelsOpacityToAlpha(ISurface& target, ISurface& source, const BlitRect& rect, int colorKey, int opacity);

}  // namespace velmora
