#include "graphics/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace velmora {
namespace {

TEST(CSurface, LayoutFollowsTheFormat) {
    const struct { int format; int bytesPerPixel, pitch, byteSize; } kCases[] = {
        {kFormat8Bit, 1, 3, 6}, {kFormatOpaque, 4, 12, 24}, {kFormatAlpha, 4, 12, 24}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.format);
        CSurface surface;
        ASSERT_FALSE(surface.Create(3, 2, c.format, kSurfaceRenderTarget));
        EXPECT_EQ(surface.GetBytesPerPixel(), c.bytesPerPixel);
        EXPECT_EQ(surface.GetPitch(), c.pitch);
        EXPECT_EQ(surface.GetByteSize(), c.byteSize);
        EXPECT_EQ(surface.GetRow(1) - surface.GetRow(0), c.pitch);
        EXPECT_EQ(surface.GetFlags(), kSurfaceRenderTarget);
        EXPECT_EQ(surface.GetTextureWidth(), 3);
    }
}

TEST(CSurface, NewSurfaceIsEmpty) {
    const auto surface = MakeSurface();
    EXPECT_EQ(surface->GetWidth(), 0);
    EXPECT_EQ(surface->GetFormat(), kFormatAlpha);
    EXPECT_EQ(surface->GetRow(0), nullptr);
    EXPECT_EQ(surface->GetPixel(IntPoint(0, 0)), 0xFFFFFFFFu);
}

TEST(CSurface, FillWritesWholePixelsOrTheLowByte) {
    CSurface alpha;
    ASSERT_FALSE(alpha.Create(5, 3, kFormatAlpha, 0));
    alpha.Fill(0x80FF2010u);
    EXPECT_EQ(alpha.GetPixel(IntPoint(4, 2)), 0x80FF2010u);
    EXPECT_EQ(alpha.GetRow(0)[0], 0x10);  // bytes B, G, R, A
    EXPECT_EQ(alpha.GetRow(0)[3], 0x80);
    alpha.Clear();
    EXPECT_EQ(alpha.GetPixel(IntPoint(2, 1)), 0u);

    CSurface mask;
    ASSERT_FALSE(mask.Create(5, 3, kFormat8Bit, 0));
    mask.Fill(0x12345678u);
    EXPECT_EQ(mask.GetPixel(IntPoint(4, 2)), 0x78u);  // upper 24 bits zero
    mask.GetRow(1)[2] = 0xFE;
    EXPECT_EQ(mask.GetPixel(IntPoint(2, 1)), 0xFEu);
}

TEST(CSurface, InvalidFormatLeavesNoPixels) {
    CSurface surface;
    ASSERT_FALSE(surface.Create(3, 2, kFormatAlpha, 0));
    EXPECT_TRUE(surface.Create(3, 2, 5, 0));
    EXPECT_EQ(surface.GetRow(0), nullptr);
    EXPECT_EQ(surface.GetPixel(IntPoint(0, 0)), 0xFFFFFFFFu);
    surface.Fill(1);
    surface.Clear();
    EXPECT_EQ(surface.GetFormat(), 5);
}

// Sizes whose byte count does not fit the int that GetByteSize reports are
// refused before anything is allocated, and leave an empty surface.
TEST(CSurface, AbsurdSizesAreRefused) {
    const struct { int width, height, format; } kCases[] = {
        {100000, 100000, kFormatAlpha},   // 40 GB, wraps to a small 32-bit size
        {65536, 65536, kFormat8Bit},      // 2^32: wraps to 0
        {INT_MAX, 2, kFormat8Bit},
        {23170 * 2, 23170, kFormatOpaque},
        {-1, 5, kFormatAlpha},
        {-4, -4, kFormatAlpha},          // a positive product of two negative sides
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        CSurface surface;
        EXPECT_TRUE(surface.Create(c.width, c.height, c.format, 0));
        EXPECT_EQ(surface.GetRow(0), nullptr);
        EXPECT_EQ(surface.GetWidth(), 0);
        EXPECT_EQ(surface.GetByteSize(), 0);
    }
    CSurface empty;
    EXPECT_FALSE(empty.Create(0, 0, kFormatAlpha, 0));
    EXPECT_EQ(empty.GetByteSize(), 0);
}

TEST(CSurface, CreateAgainReplacesThePixels) {
    CSurface surface;
    ASSERT_FALSE(surface.Create(4, 4, kFormatAlpha, 0));
    surface.Fill(0xFFFFFFFFu);
    ASSERT_FALSE(surface.Create(2, 8, kFormat8Bit, 0));
    EXPECT_EQ(surface.GetPitch(), 2);
    surface.Clear();
    EXPECT_EQ(surface.GetPixel(IntPoint(1, 7)), 0u);
}

// New pixels are 0 whatever their memory held: a picture freed and another
// of its size made at once must not show the first, be it small, of a
// screen's size, or beyond the size the C library maps afresh for itself.
TEST(CSurface, NewPixelsAreZeroWhateverTheMemoryHeldBefore) {
    struct Size {
        int width, height;
    };
    for (const Size& size : {Size{64, 64}, Size{1920, 1080}, Size{4096, 2100} /* 34 MB */}) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        for (int pass = 0; pass < 2; ++pass) {  // the second takes the memory the first gave back
            CSurface surface;
            ASSERT_FALSE(surface.Create(size.width, size.height, kFormatAlpha, 0));
            const uint8_t* pixels = surface.GetRow(0);
            EXPECT_TRUE(std::all_of(pixels, pixels + surface.GetByteSize(), [](uint8_t b) { return b == 0; }));
            surface.Fill(0xFFFFFFFFu);
        }
    }
}

}  // namespace
}  // namespace velmora
