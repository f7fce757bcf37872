#include "resources/geometry.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(TRect, InclusiveEdgesFollowTheExtent) {
    IntRect r(10, 20, 100, 50);
    EXPECT_EQ(r.GetRight(), 109);
    EXPECT_EQ(r.GetBottom(), 69);
    EXPECT_EQ(r.GetArea(), 5000);

    IntRect moved = r;
    r.SetLeft(0);
    EXPECT_EQ(r.GetWidth(), 110);
    EXPECT_EQ(r.GetRight(), 109);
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
    r.SetRight(9);
    EXPECT_EQ(r.GetWidth(), 0);
    r.SetRight(8);
    EXPECT_EQ(r.GetWidth(), -1);  // no clamping

    IntRect s(10, 10, 5, 5);
    s.SetRight(20, true);
    EXPECT_EQ(s.GetLeft(), 16);
    s.SetBottom(30, true);
    EXPECT_EQ(s.GetTop(), 26);
    s.SetBottom(40);
    EXPECT_EQ(s.GetHeight(), 15);
    s.SetTop(0, true);
    EXPECT_EQ(s.GetBottom(), 14);
    s.SetTop(10);
    EXPECT_EQ(s.GetHeight(), 5);
    s.SetWidth(7);
    EXPECT_EQ(s.GetRight(), 22);
    s.SetHeight(3);
    EXPECT_EQ(s.GetBottom(), 12);
    // The invariant holds after every setter.
    EXPECT_EQ(s.GetRight(), s.GetLeft() + s.GetWidth() - 1);
    EXPECT_EQ(s.GetBottom(), s.GetTop() + s.GetHeight() - 1);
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
