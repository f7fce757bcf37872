/*
 * Checks the rectangle, point and size types: a rectangle's right and bottom edges are inclusive
 * (right = left + width - 1), and each setter either keeps the opposite edge or, with `true`,
 * keeps the extent and moves the whole rectangle. A third test shows that edges and extents that
 * would pass the int32 range stop at its limits.
 */
#include "resources/geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

namespace velmora {
namespace {

TEST(TRect, InclusiveEdgesFollowTheExtent) {
    // Right = 10 + 100 - 1 = 109, bottom = 20 + 50 - 1 = 69, area = 100 * 50.
    IntRect r(10, 20, 100, 50);
    EXPECT_EQ(r.GetRight(), 109);
    EXPECT_EQ(r.GetBottom(), 69);
    EXPECT_EQ(r.GetArea(), 5000);

    IntRect moved = r;
    // A plain SetLeft keeps the right edge at 109, so the width grows to 109 - 0 + 1 = 110.
    r.SetLeft(0);
    EXPECT_EQ(r.GetWidth(), 110);
    EXPECT_EQ(r.GetRight(), 109);
    // With `true` the width of 100 is kept and the right edge follows: 0 + 100 - 1 = 99.
    moved.SetLeft(0, true);
    EXPECT_EQ(moved.GetRight(), 99);
    EXPECT_EQ(moved.GetWidth(), 100);

    FloatRect f(0, 0, 800, 600);
    EXPECT_FLOAT_EQ(f.GetRight(), 799.0f);
    EXPECT_FLOAT_EQ(f.GetBottom(), 599.0f);
    EXPECT_EQ(IntRect().GetArea(), 0);
    EXPECT_EQ(IntRect().GetRight(), 0);
}

TEST(TRect, SettersKeepWhatTheyAreAskedTo) {
    IntRect r(10, 10, 5, 5);
    // The right edge starts at 14, and 9 - 10 + 1 gives width 0.
    r.SetRight(9);
    EXPECT_EQ(r.GetWidth(), 0);
    r.SetRight(8);
    EXPECT_EQ(r.GetWidth(), -1);  // no clamping

    IntRect s(10, 10, 5, 5);
    // Keeping width 5, the left edge becomes 20 - 5 + 1 = 16.
    s.SetRight(20, true);
    EXPECT_EQ(s.GetLeft(), 16);
    s.SetBottom(30, true);
    EXPECT_EQ(s.GetTop(), 26);
    // The top stays at 26, so the height is 40 - 26 + 1 = 15.
    s.SetBottom(40);
    EXPECT_EQ(s.GetHeight(), 15);
    // Keeping height 15 gives bottom 0 + 15 - 1 = 14; SetTop(10) then keeps that bottom, giving
    // height 5.
    s.SetTop(0, true);
    EXPECT_EQ(s.GetBottom(), 14);
    s.SetTop(10);
    EXPECT_EQ(s.GetHeight(), 5);
    // From left 16, right = 16 + 7 - 1 = 22; from top 10, SetHeight(3) gives bottom 12.
    s.SetWidth(7);
    EXPECT_EQ(s.GetRight(), 22);
    s.SetHeight(3);
    EXPECT_EQ(s.GetBottom(), 12);
    // The invariant holds after every setter.
    EXPECT_EQ(s.GetRight(), s.GetLeft() + s.GetWidth() - 1);
    EXPECT_EQ(s.GetBottom(), s.GetTop() + s.GetHeight() - 1);
}

// Edges past the int range are held at its limits instead of overflowing;
// each case is one construction or setter, with the edge or extent it gives.
TEST(TRect, EdgesAndExtentsBeyondIntAreHeldAtItsLimits) {
    // For example, IntRect(kMax, 0, 10, 1) would put its right edge at kMax + 9, so GetRight gives
    // kMax.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    const struct {
        const char* what;
        std::function<int32_t()> result;
        int32_t expected;
    } kCases[] = {
        {"right of a rectangle at the far right", [] { return IntRect(kMax, 0, 10, 1).GetRight(); }, kMax},
        {"bottom of a rectangle at the far bottom", [] { return IntRect(0, kMax - 5, 1, kMax).GetBottom(); }, kMax},
        {"right of an empty rectangle at the far left", [] { return IntRect(kMin, 0, 0, 1).GetRight(); }, kMin},
        {"bottom of a negative height at the far top", [] { return IntRect(0, kMin, 1, -7).GetBottom(); }, kMin},
        {"the last fitting right edge", [] { return IntRect(kMax - 9, 0, 10, 1).GetRight(); }, kMax},
        {"width to a far-right edge", [] { IntRect r(kMin, 0, 1, 1); r.SetRight(kMax); return r.GetWidth(); }, kMax},
        {"height from a far-top edge", [] { IntRect r(0, 0, 1, 1); r.SetTop(kMin); return r.GetHeight(); }, kMax},
        {"left of a right edge moved far", [] { IntRect r(0, 0, 10, 1); r.SetRight(kMin, true); return r.GetLeft(); },
         kMin},
        {"top of a bottom edge moved far", [] { IntRect r(0, 0, 1, -10); r.SetBottom(kMax, true); return r.GetTop(); },
         kMax},
        {"right of a far width", [] { IntRect r(100, 0, 1, 1); r.SetWidth(kMax); return r.GetRight(); }, kMax},
        {"bottom of a far height", [] { IntRect r(0, 100, 1, 1); r.SetHeight(kMax); return r.GetBottom(); }, kMax},
        {"right of a left edge moved far", [] { IntRect r(0, 0, 10, 1); r.SetLeft(kMax, true); return r.GetRight(); },
         kMax},
        {"bottom of a top edge moved far", [] { IntRect r(0, 0, 1, 10); r.SetTop(kMax, true); return r.GetBottom(); },
         kMax},
    };
    // Each case is built inside its lambda, so a failing case is reported with its own
    // description.
    for (const auto& c : kCases) EXPECT_EQ(c.result(), c.expected) << c.what;
}

TEST(TPointAndTSize, HoldTheirValues) {
    FloatPoint p(1.5f, -2.0f);
    p.SetX(3.0f);
    EXPECT_FLOAT_EQ(p.GetX(), 3.0f);
    EXPECT_FLOAT_EQ(p.GetY(), -2.0f);
    FloatSize s;
    s.SetHeight(4.0f);
    EXPECT_FLOAT_EQ(s.GetWidth(), 0.0f);
    EXPECT_FLOAT_EQ(s.GetHeight(), 4.0f);
}

}  // namespace
}  // namespace velmora
