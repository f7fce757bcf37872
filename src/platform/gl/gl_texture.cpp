// Texture descriptions are checked where they are asked for, on any thread;
// the GL object follows on the owner thread.
#include "platform/gl/gl_texture.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/repeated_lines.h"

namespace velmora::platform {
namespace {

constexpr uint32_t kMaxTextureSize = 16384;   // Direct3D 11's limit

// The description is refused for an unknown format, a side outside 1 to kMaxTextureSize, mips,
// arrays or multisampling, and the bind, usage and CPU-access mixes checked below.
HRESULT CheckDesc(const D3D11_TEXTURE2D_DESC& d, const SGlFormat* format, const D3D11_SUBRESOURCE_DATA* initialData) {
    if (!format || !format->internalFormat) return E_INVALIDARG;
    if (d.Width == 0 || d.Height == 0 || d.Width > kMaxTextureSize || d.Height > kMaxTextureSize) return E_INVALIDARG;
    if (d.MipLevels != 1 || d.ArraySize != 1 || d.SampleDesc.Count != 1) return E_INVALIDARG;  // no mips, arrays or MSAA
    const bool depth = d.Format == DXGI_FORMAT_D24_UNORM_S8_UINT;
    // The depth-stencil binding needs D24_UNORM_S8_UINT, and that format may be neither a render
    // target nor an unordered-access view.
    if ((d.BindFlags & D3D11_BIND_DEPTH_STENCIL) && !depth) return E_INVALIDARG;
    if ((d.BindFlags & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS)) && depth) return E_INVALIDARG;
    if (d.BindFlags & ~(D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL |
                        D3D11_BIND_UNORDERED_ACCESS)) {
        return E_INVALIDARG;
    }
    // Staging textures are bound nowhere and need some CPU access. Dynamic ones need exactly write
    // access. Default and immutable ones need none.
    if (d.Usage == D3D11_USAGE_STAGING && (d.BindFlags != 0 || d.CPUAccessFlags == 0)) return E_INVALIDARG;
    if (d.Usage == D3D11_USAGE_DYNAMIC && d.CPUAccessFlags != D3D11_CPU_ACCESS_WRITE) return E_INVALIDARG;
    if ((d.Usage == D3D11_USAGE_DEFAULT || d.Usage == D3D11_USAGE_IMMUTABLE) && d.CPUAccessFlags != 0) return E_INVALIDARG;
    if (d.Usage == D3D11_USAGE_IMMUTABLE && !initialData) return E_INVALIDARG;
    // The source pitch must cover a full row: at 4 bytes per pixel, a 256-wide texture needs a
    // SysMemPitch of at least 1024.
    if (initialData && (!initialData->pSysMem || initialData->SysMemPitch < d.Width * format->bytesPerPixel)) {
        return E_INVALIDARG;
    }
    return S_OK;
}

// Copies rows of pitch bytes into tight rows.
void CopyRows(uint8_t* to, const void* from, uint32_t rowBytes, uint32_t pitch, uint32_t rows) {
    for (uint32_t y = 0; y < rows; ++y) {
        // The size_t casts keep the row offsets from wrapping in 32 bits for large textures.
        std::memcpy(to + size_t(y) * rowBytes, static_cast<const uint8_t*>(from) + size_t(y) * pitch, rowBytes);
    }
}

} // namespace

CGlTexture2D::CGlTexture2D(std::shared_ptr<CGlContext> gl, const D3D11_TEXTURE2D_DESC& desc, const SGlFormat* format)
    : m_gl(std::move(gl)), m_desc(desc), m_format(format) {}

HRESULT CGlTexture2D::Create(const std::shared_ptr<CGlContext>& gl, const D3D11_TEXTURE2D_DESC& desc,
                             const D3D11_SUBRESOURCE_DATA* initialData, std::shared_ptr<CGlTexture2D>* texture) {
    // The output is cleared first, so every failure returns with a null texture.
    texture->reset();
    const SGlFormat* format = FindGlFormat(desc.Format);
    const HRESULT check = CheckDesc(desc, format, initialData);
    if (FAILED(check)) return check;
    std::shared_ptr<CGlTexture2D> t;
    try {  // the pixels a texture keeps in memory, of a picture's size
        t.reset(new CGlTexture2D(gl, desc, format));
        // Memory is kept only with initial data, or for a texture that lives in memory or can be
        // mapped. Otherwise GL alone holds the pixels.
        if (initialData || t->InMemoryOnly() || t->Mappable())
            t->m_memory.resize(size_t(desc.Width) * desc.Height * format->bytesPerPixel);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // The pixels are copied into tight rows of RowPitch bytes, so Realize uploads them with no row
    // length set.
    if (initialData) CopyRows(t->m_memory.data(), initialData->pSysMem, t->RowPitch(), initialData->SysMemPitch, desc.Height);
    // Off the owner thread, the GL object waits until Name is first called there.
    if (gl->IsOwnerThread()) {
        const HRESULT result = t->Realize();
        if (FAILED(result)) return result;
    }
    *texture = std::move(t);
    return S_OK;
}

CGlTexture2D::~CGlTexture2D() {
    if (m_name) {
        const GLuint name = m_name;
        // The name is captured by value, so the deferred delete needs nothing from this object.
        m_gl->RunOnOwner([name] { glDeleteTextures(1, &name); });
    }
}

HRESULT CGlTexture2D::Realize() {
    // The flag is set before any attempt, so a texture that fails is never made again, and Name
    // then returns 0.
    m_realized = true;
    if (InMemoryOnly()) return S_OK;
    m_gl->Use();
    // Errors left by earlier calls are drained so the check below sees only the errors from these
    // calls.
    while (glGetError() != GL_NO_ERROR) {}
    glGenTextures(1, &m_name);
    glBindTexture(GL_TEXTURE_2D, m_name);
    glTexStorage2D(GL_TEXTURE_2D, 1, m_format->internalFormat, GLsizei(m_desc.Width), GLsizei(m_desc.Height));
    // Sampling stops at level 0, the only level stored.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &m_name);
        m_name = 0;
        return E_OUTOFMEMORY;
    }
    if (!m_memory.empty()) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(m_desc.Width), GLsizei(m_desc.Height), m_format->pixelFormat,
                        m_format->pixelType, m_memory.data());
        // Swapping with an empty vector releases the capacity, which clear would keep.
        if (!Mappable()) std::vector<uint8_t>().swap(m_memory);  // the texture holds them now
    }
    return S_OK;
}

GLuint CGlTexture2D::Name() {
    if (!m_realized && FAILED(Realize())) {
        // Asked for at every draw: said once, then with the count of the rest.
        WriteRepeatedLine("gl texture", "velmora gl: a " + std::to_string(m_desc.Width) + "x" +
                                            std::to_string(m_desc.Height) + " texture could not be made");
    }
    return m_name;
}

void CGlTexture2D::Upload(const void* data, uint32_t rowPitch) {
    const uint32_t rowBytes = RowPitch();
    // A null source, or a pitch shorter than one row, is ignored without a message.
    if (!data || rowPitch < rowBytes) return;
    if (InMemoryOnly()) {
        CopyRows(m_memory.data(), data, rowBytes, rowPitch, m_desc.Height);
        return;
    }
    if (!Name()) return;
    glBindTexture(GL_TEXTURE_2D, m_name);
    // At 4 bytes per pixel, a pitch of 1030 leaves a remainder of 2, so rows go up one by one. A
    // pitch of 1024 instead sets a row length of 256 pixels.
    if (rowPitch % m_format->bytesPerPixel != 0) {
        // GL counts row lengths in pixels: such rows go up one at a time,
        // with no copy of the picture to take memory for.
        for (uint32_t y = 0; y < m_desc.Height; ++y) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, GLint(y), GLsizei(m_desc.Width), 1, m_format->pixelFormat,
                            m_format->pixelType, static_cast<const uint8_t*>(data) + size_t(y) * rowPitch);
        }
        return;
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(rowPitch / m_format->bytesPerPixel));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(m_desc.Width), GLsizei(m_desc.Height), m_format->pixelFormat,
                    m_format->pixelType, data);
    // The row length is reset so later uploads, such as Realize's tight rows, are not read with
    // it.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

} // namespace velmora::platform
