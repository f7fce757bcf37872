// GPU surfaces: the texture and views beside the pixels, lazy upload, and the
// copy a render target is read through while it is drawn into.
#include "graphics/gpu_surface.h"

#include <atomic>

#include "graphics/gpu_failure.h"
#include "graphics/gpu_renderer.h"

namespace velmora {

using namespace platform;

namespace {

// NextVersion pre-increments, so the first version handed out is 1 and a surface's version is
// never 0 after Create or a write.
std::atomic<uint64_t> g_lastVersion{0};  // loader threads make surfaces too

uint64_t NextVersion() { return ++g_lastVersion; }

}  // namespace

// Without a renderer there is no device and no reset callback, so Create keeps only the pixels in
// memory. The callback captures a raw this, which the destructor unregisters.
CGpuSurface::CGpuSurface(std::shared_ptr<CGpuRenderer> renderer) : m_renderer(std::move(renderer)) {
    if (!m_renderer) return;
    m_device = m_renderer->GetDevice();
    m_renderer->AddDeviceResetCallback(this, [this](bool restore) { OnDeviceReset(restore); });
}

// The callback is removed here, so the renderer never calls OnDeviceReset on a surface being
// destroyed.
CGpuSurface::~CGpuSurface() {
    ReleaseDeviceObjects();
    if (m_renderer) m_renderer->RemoveDeviceResetCallback(this);
}

// Returns true on failure. A call that repeats the current size, format and flags while a texture
// exists changes nothing and keeps the pixels, texture and version as they are.
bool CGpuSurface::Create(int width, int height, int format, int flags) {
    if (m_texture && width == GetWidth() && height == GetHeight() && format == GetFormat() && flags == GetFlags()) {
        return false;
    }
    // A render target must be opaque or alpha, and any other format fails before the surface
    // changes.
    if ((flags & kSurfaceRenderTarget) && format != kFormatOpaque && format != kFormatAlpha) return true;
    const bool failed = CSurface::Create(width, height, format, flags);
    m_version = NextVersion();  // a new texture: quads that read the old one go on reading it
    // The texture size is recorded apart from the pixels, so OnDeviceReset can remake a render
    // target's texture at this size.
    m_textureWidth = GetWidth();
    m_textureHeight = GetHeight();
    // The old texture and views go even when CSurface::Create failed, so a failed Create leaves no
    // texture behind.
    ReleaseDeviceObjects();
    if (failed) return true;
    // An empty surface has nothing to show: no texture, and nothing to report.
    if (width == 0 || height == 0 || !m_device) return false;
    // Like Create, CreateDeviceObjects returns false on success and, on failure, returns the value
    // of ShowGpuFailure after showing the error.
    if (!CreateDeviceObjects()) return false;
    ReleaseDeviceObjects();  // no half-made texture: the next Create tries again
    return true;
}

// Picks the texture format from the surface: R8 for 8-bit, BGRA otherwise, and RGBA when unordered
// access is asked for. Each flag adds its own binding and view. The texture starts without data,
// and pixels reach it through Upload.
bool CGpuSurface::CreateDeviceObjects() {
    const int flags = GetFlags();
    D3D11_TEXTURE2D_DESC desc;
    desc.Width = static_cast<uint32_t>(m_textureWidth);
    desc.Height = static_cast<uint32_t>(m_textureHeight);
    desc.Format = GetFormat() == kFormat8Bit ? DXGI_FORMAT_R8_UNORM : DXGI_FORMAT_B8G8R8A8_UNORM;
    if (flags & kSurfaceUnorderedRgba) desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    if (flags & kSurfaceRenderTarget) desc.BindFlags |= D3D11_BIND_RENDER_TARGET;
    if (flags & kSurfaceUnorderedRgba) desc.BindFlags |= D3D11_BIND_UNORDERED_ACCESS;
    HRESULT result = m_device->CreateTexture2D(&desc, nullptr, &m_texture);
    if (FAILED(result)) return ShowGpuFailure("device->CreateTexture2D(&textureDesc,NULL,&texture)", result);

    D3D11_SHADER_RESOURCE_VIEW_DESC resourceDesc;
    resourceDesc.Format = desc.Format;
    if (FAILED(result = m_device->CreateShaderResourceView(m_texture.get(), &resourceDesc, &m_shaderResourceView))) {
        return ShowGpuFailure(
            "device->CreateShaderResourceView(texture.Get(),&shaderResourceViewDesc,&shaderResourceView)", result);
    }
    if (flags & kSurfaceRenderTarget) {
        m_uploaded = true;  // a render target's pixels in memory are never uploaded
        D3D11_RENDER_TARGET_VIEW_DESC targetDesc;
        targetDesc.Format = desc.Format;
        if (FAILED(result = m_device->CreateRenderTargetView(m_texture.get(), &targetDesc, &m_renderTargetView))) {
            return ShowGpuFailure("device->CreateRenderTargetView(texture.Get(),&renderTargetViewDesc,&renderTargetView)",
                                  result);
        }
    }
    if (flags & kSurfaceUnorderedRgba) {
        D3D11_UNORDERED_ACCESS_VIEW_DESC accessDesc;
        accessDesc.Format = desc.Format;
        if (FAILED(result = m_device->CreateUnorderedAccessView(m_texture.get(), &accessDesc, &m_unorderedAccessView))) {
            return ShowGpuFailure(
                "device->CreateUnorderedAccessView(texture.Get(),&unorderedAccessViewDesc,&unorderedAccessView)", result);
        }
    }
    return false;
}

// Only a non-render-target surface is marked for upload again. A render target's content lives on
// the GPU, and its memory pixels must not overwrite it.
void CGpuSurface::MarkDirty() {
    if (!(GetFlags() & kSurfaceRenderTarget)) m_uploaded = false;
}

// Clears the memory pixels and, for a render target, its texture. BeforeWrite comes first, so
// quads still held that read this texture are drawn before it is cleared.
void CGpuSurface::Clear() {
    CSurface::Clear();
    if (!m_renderTargetView || !m_renderer) return;
    BeforeWrite();
    const std::shared_ptr<ID3D11DeviceContext> context = m_renderer->GetContext();
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (context) context->ClearRenderTargetView(m_renderTargetView.get(), transparent);
}

void CGpuSurface::BeforeWrite() {
    if (m_renderer) m_renderer->BeforeWrite(*this);
    // The renderer is told before the version moves on, so whatever it draws first still sees the
    // old version.
    m_version = NextVersion();
}

// Copies the whole pixel buffer in one call, with rows GetPitch bytes apart. With no texture or no
// rows nothing is copied, yet the surface counts as uploaded until MarkDirty.
void CGpuSurface::Upload() {
    if (m_texture && GetRow(0)) {
        BeforeWrite();
        m_renderer->GetContext()->UpdateSubresource(m_texture.get(), 0, nullptr, GetRow(0), static_cast<uint32_t>(GetPitch()),
                                                     static_cast<uint32_t>(GetByteSize()));
    }
    m_uploaded = true;
}

// While m_useCopy is set, readers get the copy's view, not the texture being drawn into.
std::shared_ptr<ID3D11ShaderResourceView> CGpuSurface::GetShaderResourceView() {
    if (!m_uploaded) Upload();
    return m_useCopy ? m_copyView : m_shaderResourceView;
}

// Returns true on failure, and also when the surface is not a render target with a texture. The
// copy texture is made once with only shader-resource binding, and each call copies the current
// content into it.
bool CGpuSurface::MakeCopy() {
    if (!(GetFlags() & kSurfaceRenderTarget) || !m_texture) return true;
    if (!m_copyTexture) {
        D3D11_TEXTURE2D_DESC desc;
        m_texture->GetDesc(&desc);
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        HRESULT result = m_device->CreateTexture2D(&desc, nullptr, &m_copyTexture);
        if (FAILED(result)) return ShowGpuFailure("device->CreateTexture2D(&textureDesc,NULL,&textureCopy)", result);
        D3D11_SHADER_RESOURCE_VIEW_DESC resourceDesc;
        resourceDesc.Format = desc.Format;
        if (FAILED(result = m_device->CreateShaderResourceView(m_copyTexture.get(), &resourceDesc, &m_copyView))) {
            m_copyTexture.reset();  // made again, view and all, next time
            return ShowGpuFailure(
                "device->CreateShaderResourceView(textureCopy.Get(),&shaderResourceViewDesc,&shaderResourceViewCopy)",
                result);
        }
    }
    m_renderer->GetContext()->CopyResource(m_copyTexture.get(), m_texture.get());
    m_useCopy = true;
    return false;
}

// Clearing m_uploaded makes a texture made later receive the memory pixels on its first read.
// Clearing m_useCopy sends reads back to the texture itself.
void CGpuSurface::ReleaseDeviceObjects() {
    m_copyView.reset();
    m_copyTexture.reset();
    m_unorderedAccessView.reset();
    m_renderTargetView.reset();
    m_shaderResourceView.reset();
    m_texture.reset();
    m_uploaded = false;
    m_useCopy = false;
}

// Only a render target is made again (its content is gone); other surfaces
// keep their pixels in memory but no texture until they are created again.
void CGpuSurface::OnDeviceReset(bool restore) {
    // On a loss every device object goes, with the texture and copy released alike.
    if (!restore) {
        ReleaseDeviceObjects();
        return;
    }
    // Only a render target of nonzero recorded size is remade. A failure was already shown, and it
    // leaves the surface without a texture.
    if ((GetFlags() & kSurfaceRenderTarget) && !m_texture && m_device && m_textureWidth > 0 && m_textureHeight > 0) {
        (void)CreateDeviceObjects();
    }
}

}  // namespace velmora
