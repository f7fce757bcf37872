// Drawing an image layer on the GPU: colour key, program choice, and the
// clipped quad with its textures and constants, blended by mode or composed
// over a copy of the target.
#include "graphics/gpu_layer.h"

#include <algorithm>
#include <cstring>

#include "graphics/gpu_renderer.h"
#include "graphics/gpu_surface.h"
#include "graphics/pixel_shader_table.h"

namespace velmora {

using namespace platform;

namespace {

SGpuTexture TextureOf(const std::shared_ptr<ISurface>& surface) {
    auto* gpuSurface = dynamic_cast<CGpuSurface*>(surface.get());
    if (!gpuSurface) return {};
    std::shared_ptr<ID3D11ShaderResourceView> view = gpuSurface->GetShaderResourceView();  // uploads first
    return {std::move(view), gpuSurface, gpuSurface->GetVersion()};
}

}  // namespace

CGpuLayer::CGpuLayer(std::shared_ptr<CGpuRenderer> renderer) : CLayer(renderer), m_gpuRenderer(std::move(renderer)) {
    if (m_gpuRenderer) m_gpuRenderer->AddDeviceResetCallback(this, [this](bool restore) { OnDeviceReset(restore); });
}

CGpuLayer::~CGpuLayer() {
    if (m_gpuRenderer) m_gpuRenderer->RemoveDeviceResetCallback(this);
}

void CGpuLayer::SetMask(std::shared_ptr<ISurface> mask) {
    if (!mask) {
        StoreMask(nullptr);
        return;
    }
    const std::shared_ptr<ISurface> surface = GetSurface();
    const bool fits = surface && (surface->GetFormat() == kFormatOpaque || surface->GetFormat() == kFormatAlpha) &&
                      (mask->GetFormat() == kFormat8Bit || mask->GetFormat() == kFormatAlpha) &&
                      mask->GetWidth() == surface->GetWidth() && mask->GetHeight() == surface->GetHeight();
    if (fits) StoreMask(std::move(mask));  // a format-2 mask's value is its red channel
}

void CGpuLayer::OnDeviceReset(bool restore) {
    const std::shared_ptr<ISurface> surface = GetSurface();
    if (restore && surface && (surface->GetFlags() & kSurfaceRenderTarget)) AddChangeFlags(kChangeContent);
}

std::unique_ptr<IDisplayObject> CGpuLayer::Clone(bool deep) {
    auto clone = std::make_unique<CGpuLayer>(m_gpuRenderer);
    if (deep) clone->CopyFrom(*this);
    return clone;
}

// Mode 3's colour key becomes the image's alpha, once per change of key or image.
void CGpuLayer::ApplyColorKey(ISurface& surface) {
    ConsumeChangeFlags(kChangeColorKey);
    if (surface.GetBytesPerPixel() != 4 || surface.GetHeight() <= 0 || !surface.GetRow(0)) return;
    surface.MarkDirty();
    const uint32_t key = static_cast<uint32_t>(GetColorKey()) & 0xFFFFFF;
    for (int y = 0; y < surface.GetHeight(); ++y) {
        uint8_t* row = surface.GetRow(y);
        for (int x = 0; x < surface.GetWidth(); ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, row + x * 4, 4);
            pixel = (pixel & 0xFFFFFF) | ((pixel & 0xFFFFFF) == key ? 0u : 0xFF000000u);
            std::memcpy(row + x * 4, &pixel, 4);
        }
    }
}

// The part of the surface shown; false when the clip leaves nothing.
bool CGpuLayer::SetSourceRect(ISurface& surface, float& x0, float& y0, float& w, float& h) {
    const float width = static_cast<float>(surface.GetWidth()), height = static_cast<float>(surface.GetHeight());
    x0 = y0 = 0.0f;
    w = width, h = height;
    const FloatRect& clip = GetClipRect();
    if (!(clip.GetWidth() > 0.0f && clip.GetHeight() > 0.0f)) return true;
    if (width <= clip.GetLeft() || height <= clip.GetTop() || clip.GetRight() < 0.0f || clip.GetBottom() < 0.0f) return false;
    x0 = std::max(clip.GetLeft(), 0.0f);
    y0 = std::max(clip.GetTop(), 0.0f);
    w = std::min(width, clip.GetRight() + 1.0f) - x0;
    h = std::min(height, clip.GetBottom() + 1.0f) - y0;
    return true;
}

// The program: the layer's named shader, or the table's for its mode, mask and filters.
std::shared_ptr<ID3D11PixelShader> CGpuLayer::ChoosePixelShader(bool composite) {
    const std::string shaderName = GetShader();
    if (!shaderName.empty()) return m_gpuRenderer->GetShader(shaderName);
    SPixelShaderChoice choice;
    choice.layerMode = GetLayerMode();
    choice.compositeOverTarget = composite;
    choice.hasMask = GetMask() != nullptr;
    int step = 0;
    GetMaskTransition(choice.maskTransitionVague, step);
    choice.negative = GetNegative();
    choice.greyscale = GetGrayscale();
    choice.colorMultiply = (GetColorMultiply() & 0xFFFFFF) != 0xFFFFFF;
    return m_gpuRenderer->GetPixelShader(PixelShaderIndex(choice));
}

// t0 left for the target's copy, t1 the image, t2 the mask, t3 on the named shader's textures.
void CGpuLayer::SetTextures(SGpuQuadState& state, const std::shared_ptr<ISurface>& surface) {
    const std::shared_ptr<ISurface> mask = GetMask();
    state.textures = {SGpuTexture(), TextureOf(surface), mask ? TextureOf(mask) : SGpuTexture()};
    if (GetShader().empty()) return;
    for (const auto& texture : GetShaderTextures()) state.textures.push_back(TextureOf(texture));
}

// b0, and b1 for a named shader with constants of its own: their values one
// after another, in whole 16-byte rows.
void CGpuLayer::SetConstants(SGpuQuadState& state, float alpha) {
    const uint32_t colour = GetColorMultiply();
    int vague = 0, step = 0;
    GetMaskTransition(vague, step);
    state.constants = {alpha,
                       {static_cast<float>(colour >> 16 & 0xFF) / 255.0f, static_cast<float>(colour >> 8 & 0xFF) / 255.0f,
                        static_cast<float>(colour & 0xFF) / 255.0f},
                       static_cast<float>(vague) / 255.0f,
                       static_cast<float>(step) / 255.0f,
                       {0.0f, 0.0f}};
    if (GetShader().empty()) return;
    for (const ShaderConstant& constant : GetShaderConstants()) {
        state.shaderConstants.insert(state.shaderConstants.end(), constant.values.begin(), constant.values.end());
    }
    state.shaderConstants.resize((state.shaderConstants.size() + 3) / 4 * 4, 0.0f);
}

void CGpuLayer::Draw(const CMatrix2D& world, float alpha, uint32_t bits) {
    const std::shared_ptr<ISurface> surface = GetSurface();
    if (!surface || !m_gpuRenderer) return;
    ISurface* target = m_gpuRenderer->GetRenderTarget();
    if (target && m_gpuRenderer->GetRenderState() == 1) {  // the first layer of a transition's back page
        m_gpuRenderer->Clear();
        m_gpuRenderer->SetRenderState(0);
    }
    if ((bits & kChangeColorKey) && GetLayerMode() == kLayerColorKey) ApplyColorKey(*surface);

    const bool composite = target && target->GetFormat() != kFormatOpaque;
    SGpuQuad quad;
    quad.state.shader = ChoosePixelShader(composite);
    float x0, y0, w, h;
    // GL draws nothing without a pixel shader
    if (!quad.state.shader || !SetSourceRect(*surface, x0, y0, w, h)) return;
    PlaceQuad(quad, world, x0, y0, w, h, static_cast<float>(surface->GetTextureWidth()),
              static_cast<float>(surface->GetTextureHeight()), static_cast<float>(m_gpuRenderer->GetTargetWidth()),
              static_cast<float>(m_gpuRenderer->GetTargetHeight()));
    SetTextures(quad.state, surface);
    SetConstants(quad.state, alpha);
    if (composite) {
        // GL cannot sample the texture it draws into: the program reads a copy
        m_gpuRenderer->DrawOverCopy(std::move(quad));
        return;
    }
    quad.state.blend = m_gpuRenderer->GetBlendState(GetLayerMode());
    if (quad.state.blend) m_gpuRenderer->DrawQuad(std::move(quad));
}

}  // namespace velmora
