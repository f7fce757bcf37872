// The 2D affine matrix.
#include "display/matrix_2d.h"

#include <cmath>

namespace velmora {

// The linear part is the adjugate times g, and the new offsets are minus that inverse linear part
// applied to (m2, m5), so the inverse maps each transformed point back.
CMatrix2D CMatrix2D::InverseOf(const CMatrix2D& other) {
    CMatrix2D result = other;
    const auto& m = other.m_entries;
    const float determinant = m[0] * m[4] - m[1] * m[3];
    if (determinant == 0.0f) return result;
    const float g = 1.0f / determinant;
    result.m_entries = {m[4] * g, -m[1] * g, (m[1] * m[5] - m[4] * m[2]) * g,
                        -m[3] * g, m[0] * g, (m[3] * m[2] - m[0] * m[5]) * g};
    result.Snap();
    return result;
}

void CMatrix2D::Snap() {
    for (float& entry : m_entries) {
        // Rotate(π/2) on the identity: the float cosine is about −4.4e-8, so m0 and m4 hold that
        // noise until the snap makes them exactly 0, leaving (0, −1, 0, 1, 0, 0), which operator==
        // can then match exactly.
        if (std::fabs(entry) < kEpsilon) entry = 0.0f;
    }
}

void CMatrix2D::Translate(float dx, float dy) {
    auto& m = m_entries;
    // The new offset is the current matrix applied to (dx, dy): Translate(10, 0) after Scale(2, 2)
    // on the identity adds 20 to m2.
    m[2] += dx * m[0] + dy * m[1];
    m[5] += dx * m[3] + dy * m[4];
    Snap();
}

void CMatrix2D::Rotate(float radians) {
    auto& m = m_entries;
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    // The four old entries are copied first because each new entry reads two of them.
    const float m0 = m[0], m1 = m[1], m3 = m[3], m4 = m[4];
    m[0] = m0 * c + m1 * s;
    m[1] = m1 * c - m0 * s;
    m[3] = m3 * c + m4 * s;
    m[4] = m4 * c - m3 * s;
    Snap();
}

void CMatrix2D::Scale(float sx, float sy) {
    auto& m = m_entries;
    m[0] *= sx;
    m[3] *= sx;
    m[1] *= sy;
    m[4] *= sy;
    Snap();
}

// "Differs by less than 2^-23" fails for NaN, so a NaN matrix never matches.
bool CMatrix2D::IsNearlyEqual(const CMatrix2D& other) const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (!(std::fabs(m_entries[i] - other.m_entries[i]) < kEpsilon)) return false;
    }
    return true;
}

bool CMatrix2D::IsLinearPartNearlyEqual(const CMatrix2D& other) const {
    // The offsets m2 and m5 are skipped, so two matrices that differ only by a translation match.
    for (size_t i : {0, 1, 3, 4}) {
        if (!(std::fabs(m_entries[i] - other.m_entries[i]) < kEpsilon)) return false;
    }
    return true;
}

FloatPoint CMatrix2D::TransformPoint(float x, float y) const {
    const auto& m = m_entries;
    return FloatPoint(m[0] * x + m[1] * y + m[2], m[3] * x + m[4] * y + m[5]);
}

FloatPolygon TransformRectToPolygon(const FloatRect& rect, const CMatrix2D& m) {
    FloatPolygon polygon;
    polygon.reserve(5);
    polygon.push_back(m.TransformPoint(rect.GetLeft(), rect.GetTop()));
    polygon.push_back(m.TransformPoint(rect.GetRight(), rect.GetTop()));
    polygon.push_back(m.TransformPoint(rect.GetRight(), rect.GetBottom()));
    polygon.push_back(m.TransformPoint(rect.GetLeft(), rect.GetBottom()));
    // The closing point repeats the first corner; reserve(5) made room for all five points at
    // once.
    polygon.push_back(polygon.front());
    return polygon;
}

}  // namespace velmora
