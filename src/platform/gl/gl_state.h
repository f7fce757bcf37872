// Pipeline state objects: descriptions kept as given and applied to GL at
// each draw; the sampler also owns a GL sampler object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/d3d11.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/gl_object.h"

namespace velmora::platform {

// This state keeps its description as created. Apply is static and takes a description plus the
// scissor rectangle, so it owns no GL object.
class CGlRasterizerState : public ID3D11RasterizerState, public CGlObject {
public:
    explicit CGlRasterizerState(const D3D11_RASTERIZER_DESC& desc) : m_desc(desc) {}
    static void Apply(const D3D11_RASTERIZER_DESC& desc, const D3D11_RECT& scissor);
    D3D11_RASTERIZER_DESC m_desc;
};

// Only the description is held. Apply also takes the blend factor, which may be null.
class CGlBlendState : public ID3D11BlendState, public CGlObject {
public:
    explicit CGlBlendState(const D3D11_BLEND_DESC& desc) : m_desc(desc) {}
    static void Apply(const D3D11_BLEND_DESC& desc, const float factor[4]);
    D3D11_BLEND_DESC m_desc;
};

// Apply takes the stencil reference separately, since it is not part of the description.
class CGlDepthStencilState : public ID3D11DepthStencilState, public CGlObject {
public:
    explicit CGlDepthStencilState(const D3D11_DEPTH_STENCIL_DESC& desc) : m_desc(desc) {}
    static void Apply(const D3D11_DEPTH_STENCIL_DESC& desc, uint32_t stencilRef);
    D3D11_DEPTH_STENCIL_DESC m_desc;
};

// Unlike the other states, this one owns a GL sampler. Name makes it lazily, and the destructor
// deletes it on the owner thread.
class CGlSamplerState : public ID3D11SamplerState, public CGlObject {
public:
    CGlSamplerState(std::shared_ptr<CGlContext> gl, const D3D11_SAMPLER_DESC& desc) : m_gl(std::move(gl)), m_desc(desc) {}
    ~CGlSamplerState() override;
    GLuint Name();  // owner thread
private:
    std::shared_ptr<CGlContext> m_gl;
    D3D11_SAMPLER_DESC m_desc;
    // This stays zero until Name first runs.
    GLuint m_name = 0;
};

class CGlInputLayout : public ID3D11InputLayout, public CGlObject {
public:
    // Each element describes one vertex attribute: its semantic name and index, the buffer slot it
    // reads, its byte offset and its format.
    struct SElement {
        std::string semantic;    // upper case
        uint32_t index, slot, offset;
        DXGI_FORMAT format;
    };
    std::vector<SElement> m_elements;
};

// Each check returns E_INVALIDARG when an enumeration value falls outside its table, and S_OK
// otherwise.
[[nodiscard]] HRESULT CheckRasterizerDesc(const D3D11_RASTERIZER_DESC& desc);
[[nodiscard]] HRESULT CheckBlendDesc(const D3D11_BLEND_DESC& desc);
[[nodiscard]] HRESULT CheckDepthStencilDesc(const D3D11_DEPTH_STENCIL_DESC& desc);
[[nodiscard]] HRESULT CheckSamplerDesc(const D3D11_SAMPLER_DESC& desc);

} // namespace velmora::platform
