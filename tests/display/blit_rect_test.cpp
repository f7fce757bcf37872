// Clipping a source image placed over a destination image.
#include "display/blit_rect.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ClipBlitRects, KeepsThePartInsideBoth) {
    const IntRect dest(0, 0, 100, 80);
    const struct {
        IntRect source;
        BlitRect expected;
    } kCases[] = {
        {IntRect(-10, 5, 30, 20), {10, 0, 0, 5, 20, 20, true}},  // from the 11th column at x 0
        {IntRect(90, 70, 30, 30), {0, 0, 90, 70, 10, 10, true}},
        {IntRect(10, 10, 5, 5), {0, 0, 10, 10, 5, 5, true}},
        {IntRect(100, 0, 5, 5), {}},                             // wholly outside
        {IntRect(-5, -5, 5, 5), {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.source.GetLeft());
        const BlitRect blit = ClipBlitRects(c.source, dest);
        EXPECT_EQ(blit.valid, c.expected.valid);
        if (!blit.valid) continue;
        EXPECT_EQ(blit.sourceX, c.expected.sourceX);
        EXPECT_EQ(blit.sourceY, c.expected.sourceY);
        EXPECT_EQ(blit.destX, c.expected.destX);
        EXPECT_EQ(blit.destY, c.expected.destY);
        EXPECT_EQ(blit.width, c.expected.width);
        EXPECT_EQ(blit.height, c.expected.height);
    }
}

// Positive offsets of a sub-rectangle move the near edges; its size limits the extent.
TEST(ClipBlitRects, SubRectanglesNarrowFurther) {
    const IntRect source(0, 0, 50, 50), dest(0, 0, 100, 100);
    const IntRect destSub(10, 20, 15, 100), sourceSub(-5, 30, 200, 5);
    const BlitRect blit = ClipBlitRects(source, dest, &sourceSub, &destSub);
    ASSERT_TRUE(blit.valid);
    EXPECT_EQ(blit.destX, 10);  // the source's left stays at 0 (negative offsets are not applied)
    EXPECT_EQ(blit.destY, 30);
    EXPECT_EQ(blit.width, 15);
    EXPECT_EQ(blit.height, 5);
    const IntRect outside(100, 0, 5, 5);
    EXPECT_FALSE(ClipBlitRects(source, dest, nullptr, &outside).valid);
}

}  // namespace
}  // namespace velmora
