// Scaling a rectangle of one 32-bit surface into a rectangle of another.
#pragma once

namespace velmora {

class ISurface;

// Bilinear in 16.16 fixed point; a reduction below one half on either axis
// first halves both axes into a temporary surface, as often as needed.
// Destination pixel (x, y) (absolute) samples the source at
// (sourceX + x·stepX/65536, sourceY + y·stepY/65536): at a scale of 1 each
// pixel is copied as it is.
// Samples beyond the source surface take its nearest row and column, and
// destination pixels outside the destination surface are left out. Nothing
// happens for an empty rectangle, a size beyond 2^30 or a surface that is not 32-bit.
void ScaleBilinear(float sourceX, float sourceY, float sourceWidth, float sourceHeight, float destX, float destY,
                   int destWidth, int destHeight, ISurface& source, ISurface& dest);

}  // namespace velmora
