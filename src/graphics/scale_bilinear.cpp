// The bilinear scaler of screen captures.
#include "graphics/scale_bilinear.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/surface.h"

namespace velmora {
namespace {

// One source pixel in the 16.16 fixed point: a whole 65536, so that a scale of
// 1 reads every pixel as it is, and a halving takes every other pixel.
constexpr float kOnePixel = 65536.0f;
// Both comparisons fail for NaN and infinities, so such arguments stop the call before any
// conversion to int64_t.
constexpr float kLargest = 1073741824.0f;  // 2^30: no surface is larger, and the fixed point stays in 64 bits

bool IsReasonable(float value) { return value > -kLargest && value < kLargest; }  // false for NaN

// Picks source rows and columns: an index of -3 gives 0 and last + 1 gives last, so samples beyond
// the edge repeat the nearest row or column.
int ClampTo(int64_t value, int last) { return static_cast<int>(std::clamp<int64_t>(value, 0, last)); }

int Shift(int x) { return x >> 8; }  // x / 256 rounded down, also below 0

}  // namespace

void ScaleBilinear(float sourceX, float sourceY, float sourceWidth, float sourceHeight, float destX, float destY,
                   int destWidth, int destHeight, ISurface& source, ISurface& dest) {
    // The negated comparisons also reject NaN sizes; zero or negative destination sizes stop here
    // too.
    if (!(sourceWidth > 0.0f) || !(sourceHeight > 0.0f) || destWidth <= 0 || destHeight <= 0) return;
    if (!IsReasonable(sourceX) || !IsReasonable(sourceY) || !IsReasonable(sourceWidth) ||
        !IsReasonable(sourceHeight) || !IsReasonable(destX) || !IsReasonable(destY)) {
        return;
    }
    // No pass reduces by more than half: both axes are halved together first.
    if (destWidth / sourceWidth < 0.5f || destHeight / sourceHeight < 0.5f) {
        CSurface half;
        // Rounded up so an odd size keeps its last column: 5 becomes 3. A 400-wide source scaled
        // to 50 first halves to 200, and the second call halves 200 to 100 before it scales to 50.
        const int halfWidth = static_cast<int>(std::ceil(sourceWidth * 0.5f));
        const int halfHeight = static_cast<int>(std::ceil(sourceHeight * 0.5f));
        // Create returns true on failure; the whole scale is then skipped and dest is left
        // unchanged.
        if (half.Create(halfWidth, halfHeight, source.GetFormat(), 0)) return;
        // The first pass scales the requested source rectangle into the whole temporary surface at
        // its origin. The second pass maps that surface onto the requested destination rectangle.
        ScaleBilinear(sourceX, sourceY, sourceWidth, sourceHeight, 0.0f, 0.0f, halfWidth, halfHeight, source, half);
        ScaleBilinear(0.0f, 0.0f, static_cast<float>(half.GetWidth()), static_cast<float>(half.GetHeight()), destX,
                      destY, destWidth, destHeight, half, dest);
        return;
    }
    // Both surfaces are marked before any row is taken through GetRow, and the source is marked as
    // well because its rows are fetched too.
    dest.MarkDirty();
    source.MarkDirty();
    const int lastColumn = source.GetWidth() - 1, lastRow = source.GetHeight() - 1;
    // Only 4-byte pixels are handled; GetRow(0) returns null for a surface without pixels.
    if (source.GetBytesPerPixel() != 4 || dest.GetBytesPerPixel() != 4 || lastColumn < 0 || lastRow < 0 ||
        dest.GetWidth() <= 0 || dest.GetHeight() <= 0 || !source.GetRow(0) || !dest.GetRow(0)) {
        return;
    }
    // This is the step per destination pixel in 16.16: 100 source columns into 50 give 131072,
    // which is two source pixels per step.
    const auto stepX = static_cast<int64_t>(sourceWidth * kOnePixel / static_cast<float>(destWidth));
    const auto stepY = static_cast<int64_t>(sourceHeight * kOnePixel / static_cast<float>(destHeight));
    // Destination column destX + j therefore samples sourceX + (destX + j)·stepX/65536. With a
    // scale of 1 and sourceX 0, column 10 reads source column 10.
    const auto startX = static_cast<int64_t>(static_cast<float>(stepX) * destX + sourceX * kOnePixel);
    int64_t fy = static_cast<int64_t>(static_cast<float>(stepY) * destY + sourceY * kOnePixel);
    // Truncated toward zero: a destX of 2.7 starts writing at column 2.
    const int64_t firstRow = static_cast<int64_t>(destY), firstColumn = static_cast<int64_t>(destX);
    for (int i = 0; i < destHeight; ++i, fy += stepY) {
        const int64_t row = firstRow + i;
        // Rows outside dest are skipped, but fy still advances, so later rows keep their sample
        // positions.
        if (row < 0 || row >= dest.GetHeight()) continue;
        const uint8_t* top = source.GetRow(ClampTo(fy >> 16, lastRow));
        const uint8_t* bottom = source.GetRow(ClampTo((fy >> 16) + 1, lastRow));
        // g is the vertical weight in 1/256, taken from the 8 bits below the integer part. An fy
        // of 0x18000 gives row 1 and g 128, half way to row 2.
        const int g = static_cast<int>((fy >> 8) & 255);
        uint8_t* out = dest.GetRow(static_cast<int>(row));
        int64_t fx = startX;
        for (int j = 0; j < destWidth; ++j, fx += stepX) {
            const int64_t column = firstColumn + j;
            if (column < 0 || column >= dest.GetWidth()) continue;
            // Both taps are byte offsets, and x1 is clamped too, so at the right edge both taps
            // read the same pixel and f has no effect.
            const int x0 = ClampTo(fx >> 16, lastColumn) * 4, x1 = ClampTo((fx >> 16) + 1, lastColumn) * 4;
            const int f = static_cast<int>((fx >> 8) & 255);
            for (int c = 0; c < 4; ++c) {
                // Each channel is blended across on both rows, then down. The difference may be
                // negative, so Shift rounds down. With f 128, values 10 and 20 give 10 + (1280 >>
                // 8) = 15.
                const int upper = top[x0 + c] + Shift((top[x1 + c] - top[x0 + c]) * f);
                const int lower = bottom[x0 + c] + Shift((bottom[x1 + c] - bottom[x0 + c]) * f);
                // The result lies between the two values it blends, so the cast keeps it within
                // 0..255.
                out[column * 4 + c] = static_cast<uint8_t>(upper + Shift((lower - upper) * g));
            }
        }
    }
}

}  // namespace velmora
