// The YCbCr conversion on hand-made planes: exact values from the tables,
// the picture offset, odd sizes, each chroma layout and the alpha plane.
#include "graphics/ycbcr.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/image_test_files.h"
#include "graphics/surface.h"

namespace velmora {
namespace {

// Planes of 8 x 6 whose every sample tells its place: luma 10 y + x,
// Cb 100 + 10 y + x and Cr 200 - 10 y - x over the chroma plane's own size.
struct SPlanes {
    std::vector<uint8_t> y, cb, cr, alpha;
    SYCbCrPicture picture;
    SPlanes(int shiftX, int shiftY) : y(8 * 6), cb(8 * 6), cr(8 * 6), alpha(8 * 6) {
        for (int row = 0; row < 6; ++row) {
            for (int x = 0; x < 8; ++x) {
                y[row * 8 + x] = static_cast<uint8_t>(10 * row + x);
                alpha[row * 8 + x] = static_cast<uint8_t>(255 - row * 8 - x);
                cb[row * 8 + x] = static_cast<uint8_t>(100 + 10 * row + x);
                cr[row * 8 + x] = static_cast<uint8_t>(200 - 10 * row - x);
            }
        }
        picture.y = {y.data(), 8};
        picture.cb = {cb.data(), 8};  // chroma rows keep the stride of 8
        picture.cr = {cr.data(), 8};
        picture.chromaShiftX = shiftX;
        picture.chromaShiftY = shiftY;
    }
};

// The tables' values at a few points: neutral chroma keeps grey; the
// extremes clamp.
TEST(YCbCr, TableValues) {
    const struct {
        uint8_t y, cb, cr;
        uint32_t pixel;
    } kCases[] = {
        {100, 128, 128, 0xFF646464u},
        {0, 128, 255, 0xFFB20000u},    // R = (91881 * 255 - 11728000) >> 16 = 178
        {0, 255, 128, 0xFF0000E1u},    // B = (116130 * 255 - 14831872) >> 16 = 225
        {255, 0, 0, 0xFF4CFF1Cu},      // R = 255 - 179, B = 255 - 227; G = 255 + 135 clamps
        // R clamps, B = 128 - 227 clamps, G = 128 + ((2919552 + 5990656 - 46802 * 255) >> 16):
        // the arithmetic shift rounds -46.1 down to -47.
        {128, 0, 255, 0xFFFF5100u},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << int(c.y) << "," << int(c.cb) << "," << int(c.cr));
        const uint8_t y = c.y, cb = c.cb, cr = c.cr;
        SYCbCrPicture picture;
        picture.y = {&y, 1};
        picture.cb = {&cb, 1};
        picture.cr = {&cr, 1};
        CSurface target;
        ASSERT_FALSE(target.Create(1, 1, kFormatAlpha, 0));
        ConvertYCbCr(picture, nullptr, IntPoint(0, 0), target);
        EXPECT_EQ(Pixel(target, 0, 0), c.pixel);
    }
}

// A 5 x 3 picture at (3, 1) reads luma at (3 + j, 1 + i) and chroma at
// (3 >> sx) + (j >> sx), (1 >> sy) + (i >> sy).
TEST(YCbCr, OffsetsOddSizesAndLayouts) {
    for (const auto& shifts : {std::pair<int, int>{1, 1}, {1, 0}, {0, 0}}) {
        SCOPED_TRACE(testing::Message() << shifts.first << shifts.second);
        SPlanes planes(shifts.first, shifts.second);
        const SPlane alpha{planes.alpha.data(), 8};
        CSurface target;
        ASSERT_FALSE(target.Create(5, 3, kFormatAlpha, 0));
        ConvertYCbCr(planes.picture, &alpha, IntPoint(3, 1), target);
        CSurface one;
        ASSERT_FALSE(one.Create(1, 1, kFormatAlpha, 0));
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 5; ++j) {
                const int chromaAt = ((1 >> shifts.second) + (i >> shifts.second)) * 8 + (3 >> shifts.first) +
                                     (j >> shifts.first);
                SYCbCrPicture sample;
                sample.y = {&planes.y[(1 + i) * 8 + 3 + j], 1};
                sample.cb = {&planes.cb[chromaAt], 1};
                sample.cr = {&planes.cr[chromaAt], 1};
                ConvertYCbCr(sample, nullptr, IntPoint(0, 0), one);
                const uint32_t expected = (Pixel(one, 0, 0) & 0xFFFFFFu) |
                                          static_cast<uint32_t>(planes.alpha[(1 + i) * 8 + 3 + j]) << 24;
                EXPECT_EQ(Pixel(target, j, i), expected) << j << "," << i;
            }
        }
    }
}

}  // namespace
}  // namespace velmora
