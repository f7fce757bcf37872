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

// Video-range samples (luma 16 to 235, chroma 16 to 240): black and white
// at the ends of luma, the Rec. 601 primaries, and clamping beyond them.
TEST(YCbCr, VideoRangeColours) {
    const struct {
        uint8_t y, cb, cr;
        uint32_t pixel;
    } kCases[] = {
        {16, 128, 128, 0xFF000000u},  {235, 128, 128, 0xFFFFFFFFu}, {126, 128, 128, 0xFF808080u},
        {0, 128, 128, 0xFF000000u},   {255, 128, 128, 0xFFFFFFFFu},  // beyond the range: clamped
        {81, 90, 240, 0xFFFE0000u},   // red: R 254.44
        {145, 54, 34, 0xFF00FF01u},   // green: B 0.93
        {41, 240, 110, 0xFF0000FFu},  // blue
        {255, 0, 0, 0xFF4AFF14u},     // R 74.0, B 20.1; G clamps
        {128, 0, 255, 0xFFFF4D00u},   // G 77.3; R and B clamp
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

// A mask movie's luma is video range too: black (16) hides the movie, white
// (235) shows it whole.
TEST(YCbCr, MaskLumaIsVideoRange) {
    const struct {
        uint8_t luma, alpha;
    } kCases[] = {{0, 0}, {16, 0}, {17, 1}, {125, 127}, {126, 128}, {234, 254}, {235, 255}, {255, 255}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(int(c.luma));
        const uint8_t grey = 126, neutral = 128;
        SYCbCrPicture picture;
        picture.y = {&grey, 1};
        picture.cb = {&neutral, 1};
        picture.cr = {&neutral, 1};
        const SPlane alpha{&c.luma, 1};
        CSurface target;
        ASSERT_FALSE(target.Create(1, 1, kFormatAlpha, 0));
        ConvertYCbCr(picture, &alpha, IntPoint(0, 0), target);
        EXPECT_EQ(Pixel(target, 0, 0), 0x808080u | uint32_t{c.alpha} << 24);
    }
}

// A 5 x 3 picture at (3, 1) reads luma at (3 + j, 1 + i), and the chroma
// sample of that place in the frame: ((3 + j) >> sx, (1 + i) >> sy), so that
// a picture at an odd place pairs the same pixels as the frame does.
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
                const int at = (1 + i) * 8 + 3 + j;
                const int chromaAt = ((1 + i) >> shifts.second) * 8 + ((3 + j) >> shifts.first);
                SYCbCrPicture sample;
                sample.y = {&planes.y[at], 1};
                sample.cb = {&planes.cb[chromaAt], 1};
                sample.cr = {&planes.cr[chromaAt], 1};
                const SPlane sampleAlpha{&planes.alpha[at], 1};
                ConvertYCbCr(sample, &sampleAlpha, IntPoint(0, 0), one);
                EXPECT_EQ(Pixel(target, j, i), Pixel(one, 0, 0)) << j << "," << i;
            }
        }
    }
}

}  // namespace
}  // namespace velmora
