// Image layers: properties and the change bits they raise.
#include "display/layer.h"

#include "graphics/surface.h"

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
    m_transformedSurface.reset();
    AddChangeFlags(m_layerMode == kLayerColorKey ? kChangeContent | kChangeColorKey : kChangeContent);
}

void CLayer::SetMask(std::shared_ptr<ISurface> mask) {
    if (!mask) {
        m_mask.reset();
        AddChangeFlags(kChangeContent);
        return;
    }
    const bool fits = m_surface && (m_surface->GetFormat() == kFormatOpaque || m_surface->GetFormat() == kFormatAlpha) &&
                      mask->GetFormat() == kFormat8Bit && mask->GetWidth() == m_surface->GetWidth() &&
                      mask->GetHeight() == m_surface->GetHeight();
    if (!fits) return;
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
    if (IsEventKind(kind)) m_handlers[kind] = handler;
}

void CLayer::SetHandlerEnabled(int kind, bool enabled) {
    if (IsEventKind(kind)) m_handlerEnabled[kind] = enabled;
}

// FIXME: a drag starts from the pointer position, which comes with the input
// object; until layers read pointer input, no drag can start.
void CLayer::BeginDrag() {}

void CLayer::UpdateWorldMatrix() {
    CDisplayObject::UpdateWorldMatrix();
    m_inverseWorldMatrix = CMatrix2D::InverseOf(GetWorldMatrix());
    m_worldMatrixChanged = true;
}

}  // namespace velmora
