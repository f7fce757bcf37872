/*
 * Tests CMatrix2D, a 2-D affine matrix of six floats. The expected values show the layout: entries
 * 0, 1 and 2 produce x, and entries 3, 4 and 5 produce y, with entries 2 and 5 as the translation.
 * The cases cover snapping of tiny entries after rotation, the order in which Translate and Scale
 * compose, inversion with its singular case, exact and near equality, and turning a rectangle into
 * a closed polygon.
 */
#include "display/matrix_2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora {
namespace {

constexpr float kPi = 3.1415927f;

// Compares the entries in order, as many as are given. SCOPED_TRACE reports the index of any entry
// that fails.
void ExpectEntries(const CMatrix2D& m, std::initializer_list<float> expected) {
    size_t i = 0;
    for (float value : expected) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(m[i++], value);
    }
}

TEST(CMatrix2D, RotationLeavesNoRoundingNoise) {
    // cos(pi/2) in floats is about -4.4e-8; it must be stored as exactly 0.
    CMatrix2D quarter;
    // A quarter turn in radians, pi / 2. Entries 0 and 4 hold the cosine, and entries 1 and 3 hold
    // minus and plus the sine.
    quarter.Rotate(90.0f / 180.0f * kPi);
    EXPECT_EQ(quarter[0], 0.0f);
    EXPECT_EQ(quarter[4], 0.0f);
    EXPECT_FLOAT_EQ(quarter[1], -1.0f);
    EXPECT_FLOAT_EQ(quarter[3], 1.0f);

    CMatrix2D half;
    // In floats the sine of pi is not exactly 0, so this checks the snap on entries 1 and 3.
    half.Rotate(kPi);
    EXPECT_EQ(half[1], 0.0f);
    EXPECT_EQ(half[3], 0.0f);
    EXPECT_FLOAT_EQ(half[0], -1.0f);

    // A quarter turn maps the x axis onto the y axis (y points down: clockwise).
    const FloatPoint p = quarter.TransformPoint(10.0f, 0.0f);
    EXPECT_EQ(p.GetX(), 0.0f);
    EXPECT_FLOAT_EQ(p.GetY(), 10.0f);
}

TEST(CMatrix2D, TranslateAndScaleActBeforeTheCurrentTransform) {
    CMatrix2D m;
    m.Scale(2.0f, 3.0f);
    m.Translate(5.0f, 7.0f);  // in the scaled space
    // The translation is scaled first: 2 * 5 = 10 and 3 * 7 = 21.
    ExpectEntries(m, {2.0f, 0.0f, 10.0f, 0.0f, 3.0f, 21.0f});

    CMatrix2D tiny(1.0f, 1e-8f, 0.0f, -1e-8f, 1.0f, 1e-7f);
    // Entries of size 1e-8 and 1e-7 fall below the snap threshold and become 0, while the 1s are
    // left as they are.
    tiny.Snap();
    ExpectEntries(tiny, {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f});
}

TEST(CMatrix2D, InverseUndoesTheTransform) {
    CMatrix2D m;
    m.Translate(100.0f, 50.0f);
    m.Rotate(0.7f);
    m.Scale(2.0f, 0.5f);
    const CMatrix2D inverse = CMatrix2D::InverseOf(m);
    // A round trip through the matrix and its inverse must return (3, -4) to within 1e-4.
    const FloatPoint there = m.TransformPoint(3.0f, -4.0f);
    const FloatPoint back = inverse.TransformPoint(there.GetX(), there.GetY());
    EXPECT_NEAR(back.GetX(), 3.0f, 1e-4f);
    EXPECT_NEAR(back.GetY(), -4.0f, 1e-4f);

    // 1 * 4 - 2 * 2 = 0.
    const CMatrix2D singular(1.0f, 2.0f, 3.0f, 2.0f, 4.0f, 5.0f);  // determinant exactly 0
    // With no inverse, InverseOf returns the input entries unchanged.
    ExpectEntries(CMatrix2D::InverseOf(singular), {1.0f, 2.0f, 3.0f, 2.0f, 4.0f, 5.0f});
}

// Equal to the bit, however small the difference; nearly equal within the
// snap threshold, the whole or the linear part alone.
TEST(CMatrix2D, EqualToTheBitOrNearlyWithinTheSnapThreshold) {
    const CMatrix2D a;
    EXPECT_TRUE(a == CMatrix2D(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f));
    // One float step below 1 is enough to make == false.
    EXPECT_FALSE(a == CMatrix2D(std::nextafter(1.0f, 0.0f), 0.0f, 0.0f, 0.0f, 1.0f, 0.0f));
    // The threshold lies between 1e-8, which passes, and 1e-6, which fails.
    EXPECT_TRUE(a.IsNearlyEqual(CMatrix2D(1.0f, 1e-8f, 0.0f, 0.0f, 1.0f, 0.0f)));
    EXPECT_FALSE(a.IsNearlyEqual(CMatrix2D(1.0f, 0.0f, 1e-6f, 0.0f, 1.0f, 0.0f)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CMatrix2D withNan(1.0f, 0.0f, nan, 0.0f, 1.0f, 0.0f);
    // A NaN entry makes even a matrix compared with itself unequal, both exactly and nearly.
    EXPECT_FALSE(withNan == withNan);
    EXPECT_FALSE(withNan.IsNearlyEqual(withNan));
    // The linear-part comparison ignores entries 2 and 5, so translations of 9 still match.
    EXPECT_TRUE(a.IsLinearPartNearlyEqual(CMatrix2D(1.0f, 1e-8f, 9.0f, 0.0f, 1.0f, 9.0f)));
    EXPECT_FALSE(a.IsLinearPartNearlyEqual(CMatrix2D(1.0f, 1e-6f, 0.0f, 0.0f, 1.0f, 0.0f)));
}

TEST(CMatrix2D, RectangleBecomesAClosedRing) {
    CMatrix2D m;
    m.Translate(10.0f, 20.0f);
    const FloatPolygon ring = TransformRectToPolygon(FloatRect(0.0f, 0.0f, 100.0f, 50.0f), m);
    ASSERT_EQ(ring.size(), 5u);
    // Corners are inclusive, so the right edge is 10 + 100 - 1 = 109 and the bottom is 20 + 50 - 1
    // = 69. The fifth point repeats the first to close the ring.
    const float expected[][2] = {{10, 20}, {109, 20}, {109, 69}, {10, 69}, {10, 20}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(ring[i].GetX(), expected[i][0]);
        EXPECT_FLOAT_EQ(ring[i].GetY(), expected[i][1]);
    }
}

}  // namespace
}  // namespace velmora
