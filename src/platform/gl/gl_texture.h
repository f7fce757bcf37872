// A 2D texture: a GL texture made on the context's thread (at once, or on
// first use when asked for on another thread), or only bytes in memory for a
// staging texture that the CPU reads.
#pragma once

#include <memory>
#include <vector>

#include "platform/d3d11.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_format.h"
#include "platform/gl/gl_object.h"

namespace velmora::platform {

class CGlTexture2D : public ID3D11Texture2D, public CGlObject {
public:
    [[nodiscard]] static HRESULT Create(const std::shared_ptr<CGlContext>& gl, const D3D11_TEXTURE2D_DESC& desc,
                                        const D3D11_SUBRESOURCE_DATA* initialData, std::shared_ptr<CGlTexture2D>* texture);
    ~CGlTexture2D() override;

    void GetDesc(D3D11_TEXTURE2D_DESC* desc) const override { *desc = m_desc; }
    const D3D11_TEXTURE2D_DESC& Desc() const { return m_desc; }
    const SGlFormat& Format() const { return *m_format; }
    bool InMemoryOnly() const { return m_desc.Usage == D3D11_USAGE_STAGING; }
    bool Mappable() const { return m_desc.CPUAccessFlags != 0; }
    uint32_t RowPitch() const { return m_desc.Width * m_format->bytesPerPixel; }
    // The bytes a map hands out (tight rows, top first).
    std::vector<uint8_t>& Memory() { return m_memory; }

    // Owner thread: the GL texture, 0 for a staging texture or when it could not be made.
    GLuint Name();
    // Owner thread: replaces every pixel; rows of rowPitch bytes, top first.
    void Upload(const void* data, uint32_t rowPitch);

private:
    CGlTexture2D(std::shared_ptr<CGlContext> gl, const D3D11_TEXTURE2D_DESC& desc, const SGlFormat* format);
    [[nodiscard]] HRESULT Realize();

    std::shared_ptr<CGlContext> m_gl;
    D3D11_TEXTURE2D_DESC m_desc;
    const SGlFormat* m_format;
    GLuint m_name = 0;
    bool m_realized = false;
    std::vector<uint8_t> m_memory;    // staging and mapped bytes, or pixels waiting for Realize
};

} // namespace velmora::platform
