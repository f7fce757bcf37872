// The 2D affine matrix of the scene: x' = m0·x + m1·y + m2, y' = m3·x + m4·y + m5.
#pragma once
#include <array>
#include <cstddef>
#include <vector>

#include "resources/geometry.h"

namespace velmora {

using FloatPolygon = std::vector<FloatPoint>;  // a closed ring: the last point repeats the first

class CMatrix2D {
public:
    static constexpr float kEpsilon = 1.1920929e-7f;  // 2^-23: smaller entries are rounding noise

    CMatrix2D() = default;  // identity
    CMatrix2D(float m0, float m1, float m2, float m3, float m4, float m5) : m_entries{m0, m1, m2, m3, m4, m5} {}
    virtual ~CMatrix2D() = default;
    CMatrix2D(const CMatrix2D&) = default;
    CMatrix2D& operator=(const CMatrix2D&) = default;

    // A singular matrix has no inverse: the result is a plain copy of it.
    static CMatrix2D InverseOf(const CMatrix2D& other);

    float operator[](size_t i) const { return m_entries[i]; }

    // Each operation post-multiplies (acts before the current transform) and snaps.
    void Translate(float dx, float dy);
    void Rotate(float radians);  // clockwise on a screen whose y axis points down
    void Scale(float sx, float sy);
    void Snap();  // entries below 2^-23 in magnitude become exactly 0

    bool operator==(const CMatrix2D& other) const { return m_entries == other.m_entries; }  // NaN equals nothing
    bool IsNearlyEqual(const CMatrix2D& other) const;
    bool IsLinearPartNearlyEqual(const CMatrix2D& other) const;  // m0, m1, m3, m4 only
    FloatPoint TransformPoint(float x, float y) const;

private:
    std::array<float, 6> m_entries{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
};

// The rectangle's corners (left, top), (right, top), (right, bottom), (left,
// bottom) transformed, and the first again.
FloatPolygon TransformRectToPolygon(const FloatRect& rect, const CMatrix2D& m);

}  // namespace velmora
