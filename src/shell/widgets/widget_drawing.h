// Drawing of the engine's own widgets into a 32-bit surface: filled
// rectangles, frames and lines of text, all clipped to a rectangle.
// Colours are 0xAARRGGBB.
#pragma once
#include <cstdint>
#include <string>

#include "resources/geometry.h"

namespace velmora {

class CWidgetFont;
class ISurface;

void FillRect(ISurface& target, const IntRect& rect, uint32_t color, const IntRect& clip);
void FrameRect(ISurface& target, const IntRect& rect, uint32_t color, int32_t thickness, const IntRect& clip);
// Text whose cell's top-left corner is at (x, y); returns the advance in pixels.
int32_t DrawString(ISurface& target, CWidgetFont& font, int32_t x, int32_t y, const std::u16string& text,
                   uint32_t color, const IntRect& clip);
int32_t MeasureString(CWidgetFont& font, const std::u16string& text);
// A character of two UTF-16 units is drawn and measured as one (as U+FFFD,
// which the 16-bit glyph calls can reach).
bool IsSurrogatePair(const std::u16string& text, size_t at);

}  // namespace velmora
