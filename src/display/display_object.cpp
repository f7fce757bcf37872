// Display objects: properties, change bits and the two passes.
#include "display/display_object.h"

#include <cmath>

namespace velmora {

std::unique_ptr<IDisplayObject> CDisplayObject::Clone(bool deep) {
    auto clone = std::make_unique<CDisplayObject>();
    if (deep) clone->CopyFrom(*this);
    return clone;
}

bool ShowsContent(IDisplayObject& object) {
    return object.GetVisible() && object.GetAlpha() >= CMatrix2D::kEpsilon && object.GetScaleX() > 0.0f &&
           object.GetScaleY() > 0.0f;
}

// A hidden object's other changes wait, unconsumed, until it is shown again,
// which its visibility bit draws; a content change of a fully transparent
// object shows nothing. Neither counts as a change of the screen.
uint32_t CDisplayObject::GetChangeFlags() {
    if (!m_visible) return m_changeBits & kChangeVisibility;
    if (m_alpha == 0.0f && (m_changeBits & ~kChangeContent) == 0) return 0;
    return m_changeBits;
}

// Stored within one turn: 370 -> 10, -370 -> -10, 720.5 -> 0.5.
void CDisplayObject::SetRotate(float degrees) {
    const float reduced = degrees - std::trunc(degrees / 360.0f) * 360.0f;
    SetProperty(m_rotate, reduced, kChangeTransform | kChangeContent);
}

void CDisplayObject::ClearChangeFlags() {
    m_changeBits &= ~m_consumedBits;
    m_consumedBits = 0;
}

void CDisplayObject::ApplyLocalTransform(CMatrix2D& m) {
    m.Translate(m_x, m_y);
    m.Translate(m_anchorX, m_anchorY);
    m.Rotate(m_rotate / 180.0f * 3.1415927f);
    m.Scale(m_scaleX, m_scaleY);
    if (m_reverseX) m.Scale(-1.0f, 1.0f);
    if (m_reverseY) m.Scale(1.0f, -1.0f);
    m.Translate(-m_anchorX, -m_anchorY);
}

void CDisplayObject::UpdateWorldMatrix() {
    m_worldMatrix = m_parentMatrix;
    ApplyLocalTransform(m_worldMatrix);
    m_consumedBits |= kChangeTransform;
}

void CDisplayObject::Process(const CMatrix2D& parent, float parentAlpha, bool draw) {
    if (m_scaleX <= 0.0f || m_scaleY <= 0.0f) return;  // collapsed: nothing runs, nothing is consumed
    uint32_t bits = m_changeBits;
    // A moved parent moves this object for this pass only; a scaled or rotated
    // one also changes its shape. Any change counts, however small: a parent's
    // tween that ends a hair's breadth from its last frame still ends there.
    if (!(parent == m_parentMatrix)) {
        bits |= parent.IsLinearPartNearlyEqual(m_parentMatrix) ? kChangeTransform
                                                                : kChangeTransform | kChangeContent;
        m_parentMatrix = parent;
    }
    if (bits & kChangeTransform) UpdateWorldMatrix();
    m_consumedBits |= kChangeVisibility;
    if (!m_visible) return;
    const float alpha = parentAlpha * m_alpha;
    if (!draw) {
        OnUpdate(m_worldMatrix, alpha, bits);
        return;
    }
    if (alpha >= CMatrix2D::kEpsilon) {
        Draw(m_worldMatrix, alpha, bits);
        m_consumedBits |= m_drawMask;
    }
    m_consumedBits |= m_drawMaskAlways;
}

CMatrix2D CDisplayObject::WithLocalTransform(const CMatrix2D& m, bool localApplied) {
    CMatrix2D matrix = m;
    if (!localApplied) ApplyLocalTransform(matrix);
    return matrix;
}

void CDisplayObject::UnionTransformedBounds(FloatRect& bounds, const CMatrix2D& m, bool localApplied) {
    const float w = GetWidth(), h = GetHeight();
    if (w == 0.0f || h == 0.0f) return;
    const CMatrix2D matrix = WithLocalTransform(m, localApplied);
    const FloatPoint corners[] = {matrix.TransformPoint(0.0f, 0.0f), matrix.TransformPoint(w - 1.0f, 0.0f),
                                  matrix.TransformPoint(w - 1.0f, h - 1.0f), matrix.TransformPoint(0.0f, h - 1.0f)};
    for (const FloatPoint& p : corners) {
        if (bounds.GetLeft() > p.GetX()) bounds.SetLeft(p.GetX());
        if (bounds.GetRight() < p.GetX()) bounds.SetRight(p.GetX());
        if (bounds.GetTop() > p.GetY()) bounds.SetTop(p.GetY());
        if (bounds.GetBottom() < p.GetY()) bounds.SetBottom(p.GetY());
    }
}

void CDisplayObject::AppendTransformedQuad(std::vector<FloatPolygon>& polygons, const CMatrix2D& m,
                                           bool localApplied) {
    const float w = GetWidth(), h = GetHeight();
    if (w == 0.0f || h == 0.0f) return;
    polygons.push_back(TransformRectToPolygon(FloatRect(0.0f, 0.0f, w, h), WithLocalTransform(m, localApplied)));
}

}  // namespace velmora
