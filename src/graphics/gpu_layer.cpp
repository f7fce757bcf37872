// Drawing an image layer on the GPU: colour key, program choice, the clipped
// quad in clip space, textures and constants, and the blend by mode or the
// composite over a copy of the target.
#include "graphics/gpu_layer.h"

#include <algorithm>
#include <cstring>

#include "graphics/gpu_renderer.h"
#include "graphics/gpu_surface.h"
#include "graphics/pixel_shader_table.h"

namespace velmora {

using namespace platform;

namespace {

constexpr int kFirstShaderTexture = 3;  // t0 the target's copy, t1 the image, t2 the mask

std::shared_ptr<ID3D11Buffer> MakeBuffer(ID3D11Device* device, uint32_t size, uint32_t binding, const void* data) {
    std::shared_ptr<ID3D11Buffer> buffer;
    if (!device) return buffer;
    D3D11_BUFFER_DESC desc;
    desc.ByteWidth = size;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = binding;
    D3D11_SUBRESOURCE_DATA initial{data, 0, 0};
    (void)device->CreateBuffer(&desc, data ? &initial : nullptr, &buffer);  // a missing buffer only stops drawing
    return buffer;
}

std::shared_ptr<ID3D11ShaderResourceView> ViewOf(const std::shared_ptr<ISurface>& surface) {
    auto* gpuSurface = dynamic_cast<CGpuSurface*>(surface.get());
    return gpuSurface ? gpuSurface->GetShaderResourceView() : nullptr;
}

void BlendFactors(int mode, D3D11_BLEND& source, D3D11_BLEND& destination) {
    switch (mode) {
    case kLayerAdd: source = D3D11_BLEND_SRC_ALPHA, destination = D3D11_BLEND_ONE; break;
    case kLayerMultiply: source = D3D11_BLEND_ZERO, destination = D3D11_BLEND_SRC_COLOR; break;
    case kLayerScreen: source = D3D11_BLEND_INV_DEST_COLOR, destination = D3D11_BLEND_ONE; break;
    default: source = D3D11_BLEND_SRC_ALPHA, destination = D3D11_BLEND_INV_SRC_ALPHA;  // normal, colour key
    }
}

}  // namespace

CGpuLayer::CGpuLayer(std::shared_ptr<CGpuRenderer> renderer) : CLayer(renderer), m_gpuRenderer(std::move(renderer)) {
    if (!m_gpuRenderer) return;
    m_device = m_gpuRenderer->GetDevice();
    m_gpuRenderer->AddDeviceResetCallback(this, [this](bool restore) { OnDeviceReset(restore); });
    m_vertexBuffer = MakeBuffer(m_device.get(), sizeof m_vertices, D3D11_BIND_VERTEX_BUFFER, nullptr);
    m_indexBuffer = MakeBuffer(m_device.get(), sizeof m_indices, D3D11_BIND_INDEX_BUFFER, m_indices);
    m_constantBuffer = MakeBuffer(m_device.get(), sizeof m_constants, D3D11_BIND_CONSTANT_BUFFER, nullptr);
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

// b1: the values of every shader constant one after another, in whole 16-byte rows.
void CGpuLayer::UpdateShaderConstants(ID3D11DeviceContext& context) {
    const ShaderConstants constants = GetShaderConstants();
    size_t count = 0;
    for (const ShaderConstant& constant : constants) count += constant.values.size();
    const size_t needed = (count * sizeof(float) + 15) / 16 * 16;
    if (m_shaderConstantsSize < needed) {
        auto values = std::make_shared<std::vector<float>>(needed / sizeof(float), 0.0f);
        std::shared_ptr<ID3D11Buffer> buffer =
            MakeBuffer(m_device.get(), static_cast<uint32_t>(needed), D3D11_BIND_CONSTANT_BUFFER, values->data());
        if (!buffer) return;
        m_shaderConstants = std::move(values);
        m_shaderConstantBuffer = std::move(buffer);
        m_shaderConstantsSize = needed;
    }
    float* out = m_shaderConstants->data();
    for (const ShaderConstant& constant : constants) out = std::copy(constant.values.begin(), constant.values.end(), out);
    context.UpdateSubresource(m_shaderConstantBuffer.get(), 0, nullptr, m_shaderConstants->data(), 0, 0);
    ID3D11Buffer* buffers[] = {m_constantBuffer.get(), m_shaderConstantBuffer.get()};
    context.PSSetConstantBuffers(0, 2, buffers);
}

void CGpuLayer::SetBlendState(uint32_t bits) {
    if (m_blendState && !(bits & kChangeLayerMode)) return;
    D3D11_BLEND_DESC desc;
    D3D11_RENDER_TARGET_BLEND_DESC& target = desc.RenderTarget[0];
    target.BlendEnable = true;
    BlendFactors(GetLayerMode(), target.SrcBlend, target.DestBlend);
    target.BlendOp = D3D11_BLEND_OP_ADD;
    target.SrcBlendAlpha = D3D11_BLEND_SRC_ALPHA;
    target.DestBlendAlpha = D3D11_BLEND_ONE;
    target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
    target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    std::shared_ptr<ID3D11BlendState> state;
    if (SUCCEEDED(m_device->CreateBlendState(&desc, &state))) m_blendState = std::move(state);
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

// The clipped part of the image at the layer's origin, in the target's clip space.
void CGpuLayer::SetVertices(ID3D11DeviceContext& context, ISurface& surface, const CMatrix2D& world, float x0, float y0,
                            float w, float h) {
    const float textureWidth = static_cast<float>(surface.GetTextureWidth());
    const float textureHeight = static_cast<float>(surface.GetTextureHeight());
    const float targetWidth = static_cast<float>(m_gpuRenderer->GetTargetWidth());
    const float targetHeight = static_cast<float>(m_gpuRenderer->GetTargetHeight());
    for (int i = 0; i < 4; ++i) {
        const float x = (i & 1) ? w : 0.0f, y = (i & 2) ? h : 0.0f;  // strip order
        const float X = world[0] * x + world[1] * y + world[2], Y = world[3] * x + world[4] * y + world[5];
        m_vertices[i] = {X / (targetWidth * 0.5f) - 1.0f, 1.0f - Y / (targetHeight * 0.5f), X / targetWidth, Y / targetHeight,
                         (x0 + x) / textureWidth, (y0 + y) / textureHeight};
    }
    context.UpdateSubresource(m_vertexBuffer.get(), 0, nullptr, m_vertices, 0, 0);
    ID3D11Buffer* vertexBuffer = m_vertexBuffer.get();
    const uint32_t stride = sizeof(SVertex), offset = 0;
    context.IASetVertexBuffers(0, 1, &vertexBuffer, &stride, &offset);
}

// t1 the image, t2 the mask, t3 on the shader textures; the number of shader textures.
size_t CGpuLayer::BindTextures(ID3D11DeviceContext& context, const std::shared_ptr<ISurface>& surface) {
    const std::shared_ptr<ISurface> mask = GetMask();
    const SurfaceList shaderTextures = GetShader().empty() ? SurfaceList() : GetShaderTextures();
    std::vector<std::shared_ptr<ID3D11ShaderResourceView>> views{ViewOf(surface), mask ? ViewOf(mask) : nullptr};
    for (const auto& texture : shaderTextures) views.push_back(ViewOf(texture));
    std::vector<ID3D11ShaderResourceView*> bound;
    for (const auto& view : views) bound.push_back(view.get());
    context.PSSetShaderResources(1, static_cast<uint32_t>(bound.size()), bound.data());
    return shaderTextures.size();
}

// b0, and b1 for a named shader with constants of its own.
void CGpuLayer::SetConstants(ID3D11DeviceContext& context, float alpha) {
    const uint32_t colour = GetColorMultiply();
    int vague = 0, step = 0;
    GetMaskTransition(vague, step);
    m_constants = {alpha,
                   {static_cast<float>(colour >> 16 & 0xFF) / 255.0f, static_cast<float>(colour >> 8 & 0xFF) / 255.0f,
                    static_cast<float>(colour & 0xFF) / 255.0f},
                   static_cast<float>(vague) / 255.0f,
                   static_cast<float>(step) / 255.0f,
                   {0.0f, 0.0f}};
    context.UpdateSubresource(m_constantBuffer.get(), 0, nullptr, &m_constants, 0, 0);
    if (!GetShader().empty() && !GetShaderConstants().empty()) {
        UpdateShaderConstants(context);
        return;
    }
    ID3D11Buffer* constantBuffer = m_constantBuffer.get();
    context.PSSetConstantBuffers(0, 1, &constantBuffer);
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
    const std::shared_ptr<ID3D11PixelShader> shader = ChoosePixelShader(composite);
    const std::shared_ptr<ID3D11DeviceContext> context = m_gpuRenderer->GetContext();
    // GL draws nothing without a pixel shader; without buffers there is nothing to draw with
    if (!shader || !context || !m_vertexBuffer || !m_indexBuffer || !m_constantBuffer) return;
    context->PSSetShader(shader.get());
    float x0, y0, w, h;
    if (!SetSourceRect(*surface, x0, y0, w, h)) return;
    SetVertices(*context, *surface, world, x0, y0, w, h);
    const size_t shaderTextures = BindTextures(*context, surface);
    SetConstants(*context, alpha);
    context->IASetIndexBuffer(m_indexBuffer.get(), DXGI_FORMAT_R16_UINT, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);

    if (composite) {
        // GL cannot sample the texture it draws into: the program reads a copy
        auto* gpuTarget = dynamic_cast<CGpuSurface*>(target);
        if (gpuTarget && !gpuTarget->MakeCopy()) {
            ID3D11ShaderResourceView* back = gpuTarget->GetShaderResourceView().get();
            context->PSSetShaderResources(0, 1, &back);
            context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
            context->DrawIndexed(4, 0, 0);
            gpuTarget->DropCopy();
        }
    } else {
        SetBlendState(bits);
        if (m_blendState) {
            context->OMSetBlendState(m_blendState.get(), nullptr, 0xFFFFFFFF);
            context->DrawIndexed(4, 0, 0);
        }
    }
    const std::vector<ID3D11ShaderResourceView*> unbound(shaderTextures + kFirstShaderTexture, nullptr);
    context->PSSetShaderResources(0, static_cast<uint32_t>(unbound.size()), unbound.data());
}

}  // namespace velmora
