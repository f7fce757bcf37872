// Image layers: properties and the change bits they raise.
#include "display/layer.h"

#include <algorithm>
#include <cmath>

#include "display/surface.h"
#include "resources/input_query.h"

namespace velmora {

CLayer::CLayer(std::shared_ptr<IGraphicsRenderer> renderer) : m_renderer(std::move(renderer)) {
    SetDrawMaskAlways(kChangeAlpha | kChangeLayerMode);
}

CLayer::~CLayer() = default;

std::unique_ptr<IDisplayObject> CLayer::Clone(bool deep) {
    auto clone = std::make_unique<CLayer>(m_renderer);
    if (deep) clone->CopyFrom(*this);
    return clone;
}

float CLayer::GetWidth() {
    if (!m_surface) return 0.0f;
    return m_clipRect.GetWidth() != 0.0f ? m_clipRect.GetWidth() : static_cast<float>(m_surface->GetWidth());
}

float CLayer::GetHeight() {
    if (!m_surface) return 0.0f;
    return m_clipRect.GetHeight() != 0.0f ? m_clipRect.GetHeight() : static_cast<float>(m_surface->GetHeight());
}

float CLayer::GetRight() { return m_surface ? GetX() + GetWidth() - 1.0f : 0.0f; }
float CLayer::GetBottom() { return m_surface ? GetY() + GetHeight() - 1.0f : 0.0f; }

void CLayer::GetMaskTransition(int& vague, int& step) {
    vague = m_maskTransitionVague;
    step = m_maskTransitionStep;
}

ILayer::Handler CLayer::GetHandler(int kind) { return IsEventKind(kind) ? m_handlers[kind] : Handler(); }
bool CLayer::IsHandlerEnabled(int kind) { return IsEventKind(kind) && m_handlerEnabled[kind]; }

void CLayer::SetSurface(std::shared_ptr<ISurface> surface) {
    m_surface = std::move(surface);
    m_mask.reset();  // a mask fits one surface only
    m_copy.surface.reset();
    AddChangeFlags(m_layerMode == kLayerColorKey ? kChangeContent | kChangeColorKey : kChangeContent);
}

void CLayer::SetMask(std::shared_ptr<ISurface> mask) {
    if (!mask) {
        StoreMask(nullptr);
        return;
    }
    const bool fits = m_surface && (m_surface->GetFormat() == kFormatOpaque || m_surface->GetFormat() == kFormatAlpha) &&
                      mask->GetFormat() == kFormat8Bit && mask->GetWidth() == m_surface->GetWidth() &&
                      mask->GetHeight() == m_surface->GetHeight();
    if (!fits) return;
    StoreMask(std::move(mask));
}

void CLayer::StoreMask(std::shared_ptr<ISurface> mask) {
    m_mask = std::move(mask);
    AddChangeFlags(kChangeContent);
}

void CLayer::SetClipRect(const FloatRect& rect) {
    if (rect.GetLeft() == m_clipRect.GetLeft() && rect.GetTop() == m_clipRect.GetTop() &&
        rect.GetRight() == m_clipRect.GetRight() && rect.GetBottom() == m_clipRect.GetBottom()) {
        return;
    }
    m_clipRect = rect;
    AddChangeFlags(kChangeContent);
}

void CLayer::SetLayerMode(int mode) {
    SetLayerProperty(m_layerMode, mode, mode == kLayerColorKey ? kChangeLayerMode | kChangeColorKey : kChangeLayerMode);
}

void CLayer::SetColorKey(int color) { SetLayerProperty(m_colorKey, color, kChangeColorKey); }
void CLayer::SetNegative(bool value) { SetLayerProperty(m_negative, value, kChangeContent); }
void CLayer::SetGrayscale(bool value) { SetLayerProperty(m_grayscale, value, kChangeContent); }
void CLayer::SetColorMultiply(uint32_t color) { SetLayerProperty(m_colorMultiply, color, kChangeContent); }
void CLayer::SetShader(const std::string& name) { SetLayerProperty(m_shader, name, kChangeContent); }

// Equal means same names and same values; a NaN value never compares equal.
void CLayer::SetShaderConstants(const ShaderConstants& constants) {
    SetLayerProperty(m_shaderConstants, constants, kChangeContent);
}

// Textures are compared by nothing: their pixels may have changed in place.
void CLayer::SetShaderTextures(const SurfaceList& textures) {
    m_shaderTextures = textures;
    AddChangeFlags(kChangeContent);
}

void CLayer::SetMaskTransition(int vague, int step) {
    if (vague == m_maskTransitionVague && step == m_maskTransitionStep) return;
    m_maskTransitionVague = vague;
    m_maskTransitionStep = step;
    AddChangeFlags(kChangeContent);
}

void CLayer::SetHandler(int kind, const Handler& handler) {
    if (!IsEventKind(kind)) return;
    // The first handler of a layer under a resting pointer must not fire a rollout at once.
    const bool noHandler = std::none_of(m_handlers.begin(), m_handlers.end(), [](const Handler& h) { return !!h; });
    if (kind == kEventRollout && GetVisible() && !m_draggable && noHandler) m_pointerInside = HitTest();
    m_handlers[kind] = handler;
}

void CLayer::SetHandlerEnabled(int kind, bool enabled) {
    if (IsEventKind(kind)) m_handlerEnabled[kind] = enabled;
}

void CLayer::CallHandler(int kind) {
    if (!IsHandlerActive(kind)) return;
    const Handler handler = m_handlers[kind];
    handler();
}

namespace {

enum : int { kLeftButton = 1 };  // the input code of the left mouse button

bool HasPointer(const FloatPoint& pointer) { return pointer.GetX() != -1.0f || pointer.GetY() != -1.0f; }

}  // namespace

bool CLayer::IsDragging() const { return HasPointer(m_dragStartPointer); }

void CLayer::BeginDrag() {
    if (!m_draggable) return;
    CallHandler(kEventDragIn);
    IInputQuery* input = GetCurrentInput();
    m_dragStartPointer = input ? input->GetMousePosition() : FloatPoint(-1.0f, -1.0f);
    m_dragStartPosition = FloatPoint(GetX(), GetY());
}

// The pixel under the pointer: the centre of the logical pixel the pointer is
// in, taken back through the world matrix into the surface.
bool CLayer::HitTest() {
    IInputQuery* input = GetCurrentInput();
    if (!m_surface || !input) return false;
    const FloatPoint pointer = input->GetMousePosition();
    if (!HasPointer(pointer)) return false;  // no pointer is over anything
    const FloatPoint local = m_inverseWorldMatrix.TransformPoint(std::floor(pointer.GetX()) + 0.5f,
                                                                 std::floor(pointer.GetY()) + 0.5f);
    const float lx = local.GetX(), ly = local.GetY();
    if (!(lx >= 0.0f && ly >= 0.0f && lx < GetWidth() && ly < GetHeight())) return false;
    const float sx = std::trunc(lx + m_clipRect.GetLeft()), sy = std::trunc(ly + m_clipRect.GetTop());
    if (!(sx >= 0.0f && sy >= 0.0f && sx < static_cast<float>(m_surface->GetWidth()) &&
          sy < static_cast<float>(m_surface->GetHeight()))) {
        return false;
    }
    if (m_clickableThreshold == 0) return true;
    const uint32_t pixel = m_surface->GetPixel(IntPoint(static_cast<int32_t>(sx), static_cast<int32_t>(sy)));
    return static_cast<int>(pixel >> 24) >= m_clickableThreshold;
}

void CLayer::SetVisible(bool value) {
    if (value && !GetVisible() && m_handlers[kEventRollout]) m_pointerInside = HitTest();
    CDisplayObject::SetVisible(value);
}

void CLayer::OnUpdate(const CMatrix2D&, float, uint32_t) {
    if (!m_draggable && !IsHandlerActive(kEventClick) && !IsHandlerActive(kEventRollover) &&
        !IsHandlerActive(kEventRollout)) {
        return;
    }
    IInputQuery* input = GetCurrentInput();
    if (!input) return;
    const bool inside = HitTest();
    if (IsHandlerActive(kEventClick) && inside && !m_draggable && input->IsClicked(kLeftButton)) {
        CallHandler(kEventClick);
    }
    if (inside && !m_pointerInside) CallHandler(kEventRollover);
    if (!inside && m_pointerInside) CallHandler(kEventRollout);
    if (m_draggable) {
        if (IsDragging()) {
            MoveWithPointer(input->GetMousePosition());
            if (input->IsDown(kLeftButton)) {
                CallHandler(kEventDrag);
            } else {
                CallHandler(kEventDragOut);
                m_dragStartPointer = FloatPoint(-1.0f, -1.0f);
            }
        } else if (inside && input->IsPressed(kLeftButton)) {
            BeginDrag();
        }
    }
    m_pointerInside = inside;
}

// The drag area bounds the layer's origin, not its edges; an area of all
// zeros bounds nothing.
void CLayer::MoveWithPointer(const FloatPoint& pointer) {
    if (!HasPointer(pointer)) return;  // the pointer left the game: the drag ends where it was
    float x = pointer.GetX() - m_dragStartPointer.GetX() + m_dragStartPosition.GetX();
    float y = pointer.GetY() - m_dragStartPointer.GetY() + m_dragStartPosition.GetY();
    const FloatRect& area = m_dragArea;
    if (area.GetLeft() != 0.0f || area.GetTop() != 0.0f || area.GetRight() != 0.0f || area.GetBottom() != 0.0f) {
        x = std::min(area.GetRight(), std::max(area.GetLeft(), x));
        y = std::min(area.GetBottom(), std::max(area.GetTop(), y));
    }
    if (x == GetX() && y == GetY()) return;
    SetX(x);
    SetY(y);
    UpdateWorldMatrix();  // this frame already draws the layer at its new place
}

void CLayer::UpdateWorldMatrix() {
    const CMatrix2D old = GetWorldMatrix();
    CDisplayObject::UpdateWorldMatrix();
    m_inverseWorldMatrix = CMatrix2D::InverseOf(GetWorldMatrix());
    m_copy.worldMatrixChanged = true;
    // A scale or turn that an update pass saw (a parent scaled, the window
    // resized) leaves the draw pass no content bit: the copy is resampled all the same.
    if (!GetWorldMatrix().IsLinearPartNearlyEqual(old)) m_copy.stale = true;
}

}  // namespace velmora
