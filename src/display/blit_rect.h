// The rectangle that one surface is copied or blended through into another,
// and the clipper that finds it.
#pragma once
#include "resources/geometry.h"

namespace velmora {

// Pixel j of row i is source pixel (sourceX + j, sourceY + i) and destination
// pixel (destX + j, destY + i).
struct BlitRect {
    int sourceX = 0, sourceY = 0;
    int destX = 0, destY = 0;
    int width = 0, height = 0;
    bool valid = false;  // false: nothing to copy
};

// source is the source image placed in destination coordinates, dest the
// destination image. A sub-rectangle, relative to its image, narrows it
// further: its positive offsets move the near edges, its size limits the
// extent. The result is the part inside both.
BlitRect ClipBlitRects(const IntRect& source, const IntRect& dest, const IntRect* sourceSub = nullptr,
                       const IntRect* destSub = nullptr);

}  // namespace velmora
