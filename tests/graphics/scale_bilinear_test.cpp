// The bilinear scaler and the tiled fill.
#include "graphics/scale_bilinear.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graphics/surface.h"
#include "graphics/test_pixels.h"

namespace velmora {
namespace {

// A 32-bit surface whose bytes are a function of their place.
void FillPattern(CSurface& surface, int width, int height) {
    if (surface.Create(width, height, kFormatOpaque, 0)) std::abort();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < surface.GetPitch(); ++x) surface.GetRow(y)[x] = static_cast<uint8_t>(x * 7 + y * 13);
    }
}

// Source x 10 is pixel 10 itself, not a blend of pixel 9 into it: a white
// pixel among black ones stays white.
TEST(ScaleBilinear, APlaceIsThePixelItself) {
    CSurface source, dest;
    FillRow(source, kFormatOpaque, std::vector<uint8_t>(4 * 20, 0));
    for (int c = 0; c < 4; ++c) source.GetRow(0)[40 + c] = 255;  // pixel 10 white
    ASSERT_FALSE(dest.Create(1, 1, kFormatOpaque, 0));
    ScaleBilinear(10.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1, 1, source, dest);
    EXPECT_EQ(HexOfRow(dest), "ffffffff");
}

// At a scale of 1 every pixel is copied as it is, from any whole place; a
// reduction by 2 or 4 (halved step by step) takes the pixels it lands on.
TEST(ScaleBilinear, WholeScalesTakeThePixelsAsTheyAre) {
    CSurface source;
    FillPattern(source, 40, 30);
    const struct {
        float x, y;
        int width, height, factor;
    } kCases[] = {{0, 0, 40, 30, 1}, {3, 2, 30, 20, 1}, {0, 0, 20, 15, 2}, {4, 0, 8, 7, 4}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height << " /" << c.factor);
        CSurface dest;
        ASSERT_FALSE(dest.Create(c.width, c.height, kFormatOpaque, 0));
        ScaleBilinear(c.x, c.y, static_cast<float>(c.width * c.factor), static_cast<float>(c.height * c.factor), 0, 0,
                      c.width, c.height, source, dest);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const IntPoint from(static_cast<int>(c.x) + x * c.factor, static_cast<int>(c.y) + y * c.factor);
                ASSERT_EQ(dest.GetPixel(IntPoint(x, y)), source.GetPixel(from)) << x << "," << y;
            }
        }
    }
}

// 1000 pixels into 100 go through 500, 250 and 125 first.
TEST(ScaleBilinear, StrongReductionsHalveStepByStep) {
    CSurface source, once, chained;
    FillPattern(source, 1000, 4);
    ASSERT_FALSE(once.Create(100, 2, kFormatOpaque, 0));
    ScaleBilinear(0.0f, 0.0f, 1000.0f, 4.0f, 0.0f, 0.0f, 100, 2, source, once);

    CSurface half, quarter, eighth;
    ASSERT_FALSE(half.Create(500, 2, kFormatOpaque, 0));
    ASSERT_FALSE(quarter.Create(250, 1, kFormatOpaque, 0));
    ASSERT_FALSE(eighth.Create(125, 1, kFormatOpaque, 0));
    ASSERT_FALSE(chained.Create(100, 2, kFormatOpaque, 0));
    ScaleBilinear(0.0f, 0.0f, 1000.0f, 4.0f, 0.0f, 0.0f, 500, 2, source, half);
    ScaleBilinear(0.0f, 0.0f, 500.0f, 2.0f, 0.0f, 0.0f, 250, 1, half, quarter);
    ScaleBilinear(0.0f, 0.0f, 250.0f, 1.0f, 0.0f, 0.0f, 125, 1, quarter, eighth);
    ScaleBilinear(0.0f, 0.0f, 125.0f, 1.0f, 0.0f, 0.0f, 100, 2, eighth, chained);
    for (int y = 0; y < 2; ++y) EXPECT_EQ(HexOfRow(once, y), HexOfRow(chained, y));
}

// The last column and row pair with themselves; samples beyond the surface
// take its edge, and pixels beyond the destination are left out.
TEST(ScaleBilinear, SamplesAndWritesStayInsideTheSurfaces) {
    CSurface source, dest;
    FillPattern(source, 3, 3);
    ASSERT_FALSE(dest.Create(4, 4, kFormatOpaque, 0));
    dest.Fill(0x11111111u);
    ScaleBilinear(2.0f, 2.0f, 3.0f, 3.0f, 2.0f, 2.0f, 3, 3, source, dest);  // reaches far beyond both
    const uint32_t corner = source.GetPixel(IntPoint(2, 2));
    EXPECT_EQ(dest.GetPixel(IntPoint(2, 2)), corner);
    EXPECT_EQ(dest.GetPixel(IntPoint(3, 3)), corner);
    EXPECT_EQ(dest.GetPixel(IntPoint(1, 1)), 0x11111111u);

    CSurface eightBit;
    ASSERT_FALSE(eightBit.Create(3, 3, kFormat8Bit, 0));
    ScaleBilinear(0.0f, 0.0f, 3.0f, 3.0f, 0.0f, 0.0f, 2, 2, eightBit, dest);  // not 32-bit: nothing
    EXPECT_EQ(dest.GetPixel(IntPoint(0, 0)), 0x11111111u);
}

TEST(ScaleBilinear, EmptyOrAbsurdRectanglesDoNothing) {
    CSurface source, dest;
    FillPattern(source, 3, 3);
    ASSERT_FALSE(dest.Create(2, 2, kFormatOpaque, 0));
    dest.Fill(0x22222222u);
    ScaleBilinear(0.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 2, 2, source, dest);
    ScaleBilinear(0.0f, 0.0f, 3.0f, 3.0f, 0.0f, 0.0f, 0, 2, source, dest);
    ScaleBilinear(0.0f, 0.0f, 1e30f, 3.0f, 0.0f, 0.0f, 2, 2, source, dest);
    ScaleBilinear(NAN, 0.0f, 3.0f, 3.0f, 0.0f, 0.0f, 2, 2, source, dest);
    EXPECT_EQ(dest.GetPixel(IntPoint(1, 1)), 0x22222222u);
}

// 300 pixels from 128: two copies and 44 pixels of a third; row 130 takes row 2.
TEST(FillTiled, RepeatsTheSourceFromTheTopLeftCorner) {
    CSurface tile, dest;
    FillPattern(tile, 128, 128);
    ASSERT_FALSE(dest.Create(300, 131, kFormatOpaque, 0));
    dest.FillTiled(tile);
    for (int x : {0, 127, 128, 255, 256, 299}) {
        EXPECT_EQ(dest.GetPixel(IntPoint(x, 130)), tile.GetPixel(IntPoint(x % 128, 2))) << x;
    }
    CSurface eightBit;  // pixels of another size: nothing
    ASSERT_FALSE(eightBit.Create(4, 4, kFormat8Bit, 0));
    eightBit.Fill(0);
    eightBit.FillTiled(tile);
    EXPECT_EQ(eightBit.GetPixel(IntPoint(3, 3)), 0u);
}

}  // namespace
}  // namespace velmora
