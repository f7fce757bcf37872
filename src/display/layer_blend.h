// The choice of blend for a software-drawn layer.
#pragma once
#include "display/blit_rect.h"

namespace velmora {

class ISurface;

// Blends the rectangle of a layer's screen-aligned copy into the target with
// the routine chosen by the target's format, sourceFormat (2 for a masked
// layer, else the surface's), the layer mode (0 normal, 1 add, 2 multiply,
// 3 colour key, 4 screen) and the opacity 0..255 (255: full). colorKey
// (0xRRGGBB) is used in mode 3. An 8-bit target or source, or a mode outside
// 0..4, draws nothing.
void BlendLayerPixels(ISurface& target, ISurface& source, int sourceFormat, const BlitRect& rect, int mode,
                      int opacity, int colorKey);

}  // namespace velmora
