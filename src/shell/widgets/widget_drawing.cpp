// Rectangles and text of the widgets, blended into 32-bit pixels.
#include "shell/widgets/widget_drawing.h"

#include <algorithm>

#include "graphics/surface.h"
#include "shell/widgets/widget_font.h"

namespace velmora {

namespace {

// Stands in for a character of two UTF-16 units, since a glyph is asked for by a single 16-bit
// code; DrawString and MeasureString both use it, so the two agree.
constexpr char16_t kReplacement = 0xFFFD;

// The part of rect inside both the clip and the surface, as [x0, x1) x [y0, y1).
struct Span {
    // Half-open bounds: x1 and y1 are one past the last pixel.
    int32_t x0, y0, x1, y1;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// The intersection can come out empty, which callers test before touching rows; e.g. rect left -5
// width 10, clip 0..100, surface width 50 gives x0 = 0, x1 = 5.
Span Clipped(ISurface& target, const IntRect& rect, const IntRect& clip) {
    return {std::max({rect.GetLeft(), clip.GetLeft(), 0}), std::max({rect.GetTop(), clip.GetTop(), 0}),
            std::min({rect.GetLeft() + rect.GetWidth(), clip.GetLeft() + clip.GetWidth(), target.GetWidth()}),
            std::min({rect.GetTop() + rect.GetHeight(), clip.GetTop() + clip.GetHeight(), target.GetHeight()})};
}

// Only 4-byte pixels with a row to write into are drawn; other surfaces are left alone, though
// DrawString still reports its advance.
bool IsDrawable(ISurface& target) { return target.GetBytesPerPixel() == 4 && target.GetRow(0) != nullptr; }

// A linear mix by coverage out of 255: 0 keeps under, 255 gives over; under 255, over 0, coverage
// 128 gives 255 - 128 = 127.
uint8_t Blend(uint8_t under, uint8_t over, uint32_t coverage) {
    return static_cast<uint8_t>(under + ((static_cast<int32_t>(over) - under) * static_cast<int32_t>(coverage)) / 255);
}

}  // namespace

// A high unit followed by a low one; a lone half, or a high unit at the end, is not a pair and is
// handled as one unit.
bool IsSurrogatePair(const std::u16string& text, size_t at) {
    return at + 1 < text.size() && text[at] >= 0xD800 && text[at] <= 0xDBFF && text[at + 1] >= 0xDC00 &&
           text[at + 1] <= 0xDFFF;
}

void FillRect(ISurface& target, const IntRect& rect, uint32_t color, const IntRect& clip) {
    if (!IsDrawable(target)) return;
    const Span span = Clipped(target, rect, clip);
    if (span.Empty()) return;
    for (int32_t y = span.y0; y < span.y1; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(target.GetRow(y));
        // The whole colour word, alpha included, is written without blending.
        std::fill(row + span.x0, row + span.x1, color);
    }
}

// Four bands laid inside rect; they overlap at the corners, and a thickness beyond half the size
// makes opposite bands overlap as well.
void FrameRect(ISurface& target, const IntRect& rect, uint32_t color, int32_t thickness, const IntRect& clip) {
    const int32_t x = rect.GetLeft(), y = rect.GetTop(), w = rect.GetWidth(), h = rect.GetHeight();
    FillRect(target, IntRect(x, y, w, thickness), color, clip);
    FillRect(target, IntRect(x, y + h - thickness, w, thickness), color, clip);
    FillRect(target, IntRect(x, y, thickness, h), color, clip);
    FillRect(target, IntRect(x + w - thickness, y, thickness, h), color, clip);
}

int32_t DrawString(ISurface& target, CWidgetFont& font, int32_t x, int32_t y, const std::u16string& text,
                   uint32_t color, const IntRect& clip) {
    const int32_t start = x;
    const bool drawable = IsDrawable(target);
    // The colour's alpha byte is not used; the pixel's alpha byte is left untouched below.
    const uint8_t blue = color & 0xFF, green = (color >> 8) & 0xFF, red = (color >> 16) & 0xFF;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool pair = IsSurrogatePair(text, i);
        CFont::CGlyph glyph;
        // GetGlyph returns true on failure; such a unit is neither drawn nor advanced over, just
        // as GetAdvance gives it 0 in MeasureString.
        const bool missing = font.GetGlyph(pair ? kReplacement : text[i], glyph);
        if (pair) ++i;
        if (missing) continue;
        if (drawable && glyph.format == CFont::kCoverage) {
            const Span span = Clipped(target, IntRect(x + glyph.left, y + glyph.top, glyph.width, glyph.rows), clip);
            for (int32_t py = span.y0; py < span.y1; ++py) {
                const uint8_t* coverage =
                    glyph.bits + static_cast<ptrdiff_t>(py - y - glyph.top) * glyph.pitch - (x + glyph.left);
                uint8_t* pixel = target.GetRow(py) + span.x0 * 4;
                for (int32_t px = span.x0; px < span.x1; ++px, pixel += 4) {
                    const uint32_t a = coverage[px];
                    if (a == 0) continue;
                    pixel[0] = Blend(pixel[0], blue, a);
                    pixel[1] = Blend(pixel[1], green, a);
                    pixel[2] = Blend(pixel[2], red, a);
                }
            }
        }
        // The advance is added even when nothing was drawn, so the result matches MeasureString
        // for the same text.
        x += glyph.cellWidth;
    }
    return x - start;
}

int32_t MeasureString(CWidgetFont& font, const std::u16string& text) {
    int32_t width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool pair = IsSurrogatePair(text, i);
        width += font.GetAdvance(pair ? kReplacement : text[i]);
        if (pair) ++i;
    }
    return width;
}

}  // namespace velmora
