// The immediate context: what is bound, kept as counted references, and
// turned into GL state at each draw or dispatch. Owner thread only.
#pragma once

#include <memory>

#include "platform/d3d11.h"
#include "platform/gl/gl_buffer.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_shader.h"
#include "platform/gl/gl_state.h"
#include "platform/gl/gl_view.h"

namespace velmora::platform {

// Implements the D3D11 immediate-context calls listed below on top of one GL context; the
// Direct3D-side bindings are recorded in the private fields, one shared_ptr per bound object.
class CGlDeviceContext : public ID3D11DeviceContext {
public:
    // Takes a share of the GL context, so that context lives at least as long as this object.
    explicit CGlDeviceContext(std::shared_ptr<CGlContext> gl);
    ~CGlDeviceContext() override;

    void OMSetRenderTargets(uint32_t count, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView* depthView) override;
    void OMSetBlendState(ID3D11BlendState* state, const float blendFactor[4], uint32_t sampleMask) override;
    void OMSetDepthStencilState(ID3D11DepthStencilState* state, uint32_t stencilRef) override;
    void RSSetViewports(uint32_t count, const D3D11_VIEWPORT* viewports) override;
    void RSSetScissorRects(uint32_t count, const D3D11_RECT* rects) override;
    void RSSetState(ID3D11RasterizerState* state) override;
    void IASetInputLayout(ID3D11InputLayout* layout) override;
    void IASetVertexBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer* const* buffers, const uint32_t* strides,
                            const uint32_t* offsets) override;
    void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, uint32_t offset) override;
    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) override;
    void VSSetShader(ID3D11VertexShader* shader) override;
    void PSSetShader(ID3D11PixelShader* shader) override;
    void CSSetShader(ID3D11ComputeShader* shader) override;
    void VSSetConstantBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer* const* buffers) override;
    void PSSetConstantBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer* const* buffers) override;
    void CSSetConstantBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer* const* buffers) override;
    void PSSetShaderResources(uint32_t startSlot, uint32_t count, ID3D11ShaderResourceView* const* views) override;
    void CSSetShaderResources(uint32_t startSlot, uint32_t count, ID3D11ShaderResourceView* const* views) override;
    void PSSetSamplers(uint32_t startSlot, uint32_t count, ID3D11SamplerState* const* samplers) override;
    void CSSetSamplers(uint32_t startSlot, uint32_t count, ID3D11SamplerState* const* samplers) override;
    void CSSetUnorderedAccessViews(uint32_t startSlot, uint32_t count, ID3D11UnorderedAccessView* const* views,
                                   const uint32_t* initialCounts) override;
    void ClearRenderTargetView(ID3D11RenderTargetView* view, const float color[4]) override;
    void ClearView(ID3D11RenderTargetView* view, const float color[4], const D3D11_RECT* rects, uint32_t count) override;
    void ClearDepthStencilView(ID3D11DepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil) override;
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override;
    void Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) override;
    void CopyResource(ID3D11Resource* destination, ID3D11Resource* source) override;
    void UpdateSubresource(ID3D11Resource* destination, uint32_t subresource, const void* box, const void* data,
                           uint32_t rowPitch, uint32_t depthPitch) override;
    HRESULT Map(ID3D11Resource* resource, uint32_t subresource, D3D11_MAP type, uint32_t flags,
                D3D11_MAPPED_SUBRESOURCE* mapped) override;
    void Unmap(ID3D11Resource* resource, uint32_t subresource) override;
    void ClearState() override;
    void Flush() override;

    // Swap chain: the scratch framebuffer reading from a texture (owner thread).
    void BindReadTexture(GLuint texture);

private:
    // Sizes of the fixed slot arrays below; kStages gives one SStageBindings per ShaderStage,
    // indexed by the enum's integer value in Stage().
    static constexpr uint32_t kTargets = 8, kVertexSlots = 16, kConstantSlots = 14, kResourceSlots = 32,
                              kSamplerSlots = 16, kUavSlots = 8, kStages = 3;

    // Everything one shader stage has bound. The vertex stage can only fill shader and
    // constantBuffers, because the interface offers VSSetShader and VSSetConstantBuffers but no
    // vertex-stage resource or sampler setter.
    struct SStageBindings {
        std::shared_ptr<CGlShader> shader;
        std::shared_ptr<CGlBuffer> constantBuffers[kConstantSlots];
        std::shared_ptr<CGlShaderResourceView> resources[kResourceSlots];
        std::shared_ptr<CGlSamplerState> samplers[kSamplerSlots];
    };
    // There is no range check here, so the ShaderStage value must lie in 0 to kStages-1 to index
    // m_stages.
    SStageBindings& Stage(ShaderStage stage) { return m_stages[static_cast<int>(stage)]; }
    void SetShader(ShaderStage stage, CGlShader* shader);
    void SetConstantBuffers(ShaderStage stage, uint32_t start, uint32_t count, ID3D11Buffer* const* buffers);
    void SetResources(ShaderStage stage, uint32_t start, uint32_t count, ID3D11ShaderResourceView* const* views);
    void SetSamplers(ShaderStage stage, uint32_t start, uint32_t count, ID3D11SamplerState* const* samplers);

    void BindTargets();
    void BindVertexInput();
    // program is a linked CGlProgram; its UploadConstants skips a stage and slot whose buffer
    // serial and version match the last upload, so repeated uploads of an unchanged buffer do no
    // GL work.
    void BindStage(ShaderStage stage, CGlProgram* program);
    void ApplyStates();
    GLuint ScratchFramebuffer(GLenum target, GLenum attachment, GLuint texture);

    std::shared_ptr<CGlContext> m_gl;
    SStageBindings m_stages[kStages];
    std::shared_ptr<CGlRenderTargetView> m_renderTargets[kTargets];
    std::shared_ptr<CGlDepthStencilView> m_depthView;
    std::shared_ptr<CGlTexture2D> m_attached[kTargets + 1];   // what the draw framebuffer holds (last: depth)
    std::shared_ptr<CGlBlendState> m_blend;
    // Defaults to 1,1,1,1, the same factor D3D11 uses when OMSetBlendState receives a null blend
    // factor.
    float m_blendFactor[4] = {1, 1, 1, 1};
    std::shared_ptr<CGlDepthStencilState> m_depthStencil;
    uint32_t m_stencilRef = 0;
    std::shared_ptr<CGlRasterizerState> m_rasterizer;
    // The fields are TopLeftX, TopLeftY, Width, Height, MinDepth and MaxDepth, so the default is a
    // zero-size viewport with the 0 to 1 depth range; only one viewport and one scissor rectangle
    // are stored.
    D3D11_VIEWPORT m_viewport = {0, 0, 0, 0, 0, 1};
    D3D11_RECT m_scissor = {0, 0, 0, 0};
    std::shared_ptr<CGlInputLayout> m_inputLayout;
    std::shared_ptr<CGlBuffer> m_vertexBuffers[kVertexSlots];
    // Per-slot stride and byte offset, paired by index with m_vertexBuffers and zero for slots
    // never set.
    uint32_t m_strides[kVertexSlots] = {}, m_offsets[kVertexSlots] = {};
    std::shared_ptr<CGlBuffer> m_indexBuffer;
    // With no index buffer set, the format reads as 16-bit indices and the offset as 0.
    DXGI_FORMAT m_indexFormat = DXGI_FORMAT_R16_UINT;
    uint32_t m_indexOffset = 0;
    // UNDEFINED marks that no primitive topology has been chosen.
    D3D11_PRIMITIVE_TOPOLOGY m_topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    std::shared_ptr<CGlUnorderedAccessView> m_uavs[kUavSlots];
    uint32_t m_enabledAttributes = 0;
    // These three hold GL object names, and 0 is GL's reserved no-object name, so each reads as
    // not yet created while it is 0.
    GLuint m_vertexArray = 0;
    GLuint m_drawFramebuffer = 0;
    GLuint m_scratchFramebuffer = 0;
};

} // namespace velmora::platform
