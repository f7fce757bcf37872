// A buffer is bytes in memory; vertex and index buffers also keep a GL copy,
// brought up to date on the context's thread when a draw needs it. Constant
// buffers reach programs as uniforms, member by member (see gl_program.h).
#pragma once

#include <memory>
#include <vector>

#include "platform/d3d11.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_object.h"

namespace velmora::platform {

class CGlBuffer : public ID3D11Buffer, public CGlObject {
public:
    [[nodiscard]] static HRESULT Create(const std::shared_ptr<CGlContext>& gl, const D3D11_BUFFER_DESC& desc,
                                        const D3D11_SUBRESOURCE_DATA* initialData, std::shared_ptr<CGlBuffer>* buffer);
    ~CGlBuffer() override;

    void GetDesc(D3D11_BUFFER_DESC* desc) const override { *desc = m_desc; }
    const D3D11_BUFFER_DESC& Desc() const { return m_desc; }
    std::vector<uint8_t>& Bytes() { return m_bytes; }
    // After the bytes changed: the GL copy and uploaded uniforms are stale.
    void Changed() { ++m_version; }
    // Serial and version together say whether a program saw these bytes last.
    uint64_t Serial() const { return m_serial; }
    uint64_t Version() const { return m_version; }
    // Owner thread: the GL buffer holding the current bytes.
    GLuint Name();

private:
    CGlBuffer(std::shared_ptr<CGlContext> gl, const D3D11_BUFFER_DESC& desc);

    std::shared_ptr<CGlContext> m_gl;
    D3D11_BUFFER_DESC m_desc;
    std::vector<uint8_t> m_bytes;
    uint64_t m_serial;
    uint64_t m_version = 0;
    uint64_t m_uploadedVersion = ~0ull;
    GLuint m_name = 0;
};

} // namespace velmora::platform
