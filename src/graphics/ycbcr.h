// Video-range YCbCr pictures (Rec. 601, as Theora codes them) converted to
// B, G, R, A surface pixels with fixed-point tables, for the Theora movies.
#pragma once
#include <cstdint>

#include "resources/geometry.h"

namespace velmora {

class ISurface;

struct SPlane {
    const uint8_t* data = nullptr;
    int stride = 0;  // bytes from one row to the next
};

// A decoded picture: luma at full size, chroma reduced by the shifts (4:2:0
// has 1 and 1, 4:2:2 1 and 0, 4:4:4 none).
struct SYCbCrPicture {
    SPlane y, cb, cr;
    int chromaShiftX = 1;
    int chromaShiftY = 1;
};

// Fills every pixel of target (format 2) from picture, starting at offset in
// the picture's planes, which must cover target's size from there. The alpha
// is the luma of alpha at the same place, scaled from video range (16
// transparent, 235 opaque), or 255 without one.
void ConvertYCbCr(const SYCbCrPicture& picture, const SPlane* alpha, const IntPoint& offset, ISurface& target);

}  // namespace velmora
