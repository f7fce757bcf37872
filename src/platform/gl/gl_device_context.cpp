// Binding, drawing and dispatching. Every draw applies the whole pipeline
// state, so clears and copies may change GL state freely.
#include "platform/gl/gl_device_context.h"

#include <algorithm>
#include <cstdio>

namespace velmora::platform {
namespace {

// Dispatch drops any call with more groups in one dimension. Zero groups are passed on to GL,
// which runs no work for them.
constexpr uint32_t kMaxDispatchGroups = 65535;   // per dimension, as on Direct3D 11

// Stores counted references to the given objects from slot start on.
template <class Impl, class Interface, size_t N>
void HoldRange(std::shared_ptr<Impl> (&slots)[N], uint32_t start, uint32_t count, Interface* const* objects) {
    // Slots past N are dropped, so a range that runs past the end binds only its first part. A
    // null array clears count slots; for example, start 2, count 3 and null clear slots 2 to 4.
    for (uint32_t i = 0; i < count && start + i < N; ++i) {
        slots[start + i] = objects ? Hold<Impl>(objects[i]) : nullptr;
    }
}

} // namespace

// The vertex array and the two framebuffers belong to the context current here, so this
// constructor must run on the owner thread.
CGlDeviceContext::CGlDeviceContext(std::shared_ptr<CGlContext> gl) : m_gl(std::move(gl)) {
    m_gl->Use();
    glGenVertexArrays(1, &m_vertexArray);
    glGenFramebuffers(1, &m_drawFramebuffer);
    glGenFramebuffers(1, &m_scratchFramebuffer);
    glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);  // index 0xFFFF cuts a strip, as on Direct3D
}

CGlDeviceContext::~CGlDeviceContext() {
    // The names are copied into the lambda because this object may be gone before queued work runs
    // on the owner thread.
    const GLuint vertexArray = m_vertexArray, draw = m_drawFramebuffer, scratch = m_scratchFramebuffer;
    m_gl->RunOnOwner([vertexArray, draw, scratch] {
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteFramebuffers(1, &draw);
        glDeleteFramebuffers(1, &scratch);
    });
}

void CGlDeviceContext::OMSetRenderTargets(uint32_t count, ID3D11RenderTargetView* const* views,
                                          ID3D11DepthStencilView* depthView) {
    for (uint32_t i = 0; i < kTargets; ++i) {
        // All kTargets slots are rewritten: those at or beyond count are cleared, so binding one
        // target unbinds targets 1 and up, and a null array unbinds them all.
        m_renderTargets[i] = i < count && views ? Hold<CGlRenderTargetView>(views[i]) : nullptr;
    }
    m_depthView = Hold<CGlDepthStencilView>(depthView);
}

void CGlDeviceContext::OMSetBlendState(ID3D11BlendState* state, const float blendFactor[4], uint32_t) {
    m_blend = Hold<CGlBlendState>(state);
    // A null factor means 1,1,1,1, the same as after ClearState. The sample mask argument is
    // ignored.
    for (int i = 0; i < 4; ++i) m_blendFactor[i] = blendFactor ? blendFactor[i] : 1.0f;
}

void CGlDeviceContext::OMSetDepthStencilState(ID3D11DepthStencilState* state, uint32_t stencilRef) {
    m_depthStencil = Hold<CGlDepthStencilState>(state);
    m_stencilRef = stencilRef;
}

// Only the first viewport and scissor rectangle are used: the engine sets one.
void CGlDeviceContext::RSSetViewports(uint32_t count, const D3D11_VIEWPORT* viewports) {
    // The values are only stored here; GL receives them at the next draw, through ApplyStates.
    if (count > 0 && viewports) m_viewport = viewports[0];
}

void CGlDeviceContext::RSSetScissorRects(uint32_t count, const D3D11_RECT* rects) {
    if (count > 0 && rects) m_scissor = rects[0];
}

void CGlDeviceContext::RSSetState(ID3D11RasterizerState* state) { m_rasterizer = Hold<CGlRasterizerState>(state); }

void CGlDeviceContext::IASetInputLayout(ID3D11InputLayout* layout) { m_inputLayout = Hold<CGlInputLayout>(layout); }

void CGlDeviceContext::IASetVertexBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer* const* buffers,
                                          const uint32_t* strides, const uint32_t* offsets) {
    HoldRange(m_vertexBuffers, startSlot, count, buffers);
    // Strides and offsets are clamped like HoldRange, and a null array stores zero.
    for (uint32_t i = 0; i < count && startSlot + i < kVertexSlots; ++i) {
        m_strides[startSlot + i] = strides ? strides[i] : 0;
        m_offsets[startSlot + i] = offsets ? offsets[i] : 0;
    }
}

void CGlDeviceContext::IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, uint32_t offset) {
    // The format sets the index size at draw time: R32_UINT means 4 bytes, and any other format
    // means 2.
    m_indexBuffer = Hold<CGlBuffer>(buffer);
    m_indexFormat = format;
    m_indexOffset = offset;
}

void CGlDeviceContext::IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) { m_topology = topology; }

void CGlDeviceContext::SetShader(ShaderStage stage, CGlShader* shader) {
    std::shared_ptr<CGlShader> held = Hold<CGlShader>(shader);
    // A shader of another stage, or no shader, clears the slot rather than binding; for example, a
    // compute shader passed to VSSetShader unbinds the vertex stage.
    Stage(stage).shader = held && held->Code().stage == stage ? held : nullptr;
}

// dynamic_cast gives null for objects that are not CGlShader, and SetShader then unbinds the
// stage.
void CGlDeviceContext::VSSetShader(ID3D11VertexShader* shader) { SetShader(ShaderStage::Vertex, dynamic_cast<CGlShader*>(shader)); }
void CGlDeviceContext::PSSetShader(ID3D11PixelShader* shader) { SetShader(ShaderStage::Pixel, dynamic_cast<CGlShader*>(shader)); }
void CGlDeviceContext::CSSetShader(ID3D11ComputeShader* shader) { SetShader(ShaderStage::Compute, dynamic_cast<CGlShader*>(shader)); }

void CGlDeviceContext::SetConstantBuffers(ShaderStage stage, uint32_t start, uint32_t count, ID3D11Buffer* const* buffers) {
    HoldRange(Stage(stage).constantBuffers, start, count, buffers);
}
void CGlDeviceContext::SetResources(ShaderStage stage, uint32_t start, uint32_t count, ID3D11ShaderResourceView* const* views) {
    HoldRange(Stage(stage).resources, start, count, views);
}
void CGlDeviceContext::SetSamplers(ShaderStage stage, uint32_t start, uint32_t count, ID3D11SamplerState* const* samplers) {
    HoldRange(Stage(stage).samplers, start, count, samplers);
}

void CGlDeviceContext::VSSetConstantBuffers(uint32_t s, uint32_t n, ID3D11Buffer* const* b) { SetConstantBuffers(ShaderStage::Vertex, s, n, b); }
void CGlDeviceContext::PSSetConstantBuffers(uint32_t s, uint32_t n, ID3D11Buffer* const* b) { SetConstantBuffers(ShaderStage::Pixel, s, n, b); }
void CGlDeviceContext::CSSetConstantBuffers(uint32_t s, uint32_t n, ID3D11Buffer* const* b) { SetConstantBuffers(ShaderStage::Compute, s, n, b); }
void CGlDeviceContext::PSSetShaderResources(uint32_t s, uint32_t n, ID3D11ShaderResourceView* const* v) { SetResources(ShaderStage::Pixel, s, n, v); }
void CGlDeviceContext::CSSetShaderResources(uint32_t s, uint32_t n, ID3D11ShaderResourceView* const* v) { SetResources(ShaderStage::Compute, s, n, v); }
void CGlDeviceContext::PSSetSamplers(uint32_t s, uint32_t n, ID3D11SamplerState* const* v) { SetSamplers(ShaderStage::Pixel, s, n, v); }
void CGlDeviceContext::CSSetSamplers(uint32_t s, uint32_t n, ID3D11SamplerState* const* v) { SetSamplers(ShaderStage::Compute, s, n, v); }

void CGlDeviceContext::CSSetUnorderedAccessViews(uint32_t startSlot, uint32_t count, ID3D11UnorderedAccessView* const* views,
                                                 const uint32_t*) {
    HoldRange(m_uavs, startSlot, count, views);
}

// One framebuffer object is shared by clears and readbacks, with mip 0 of the texture attached.
// Each caller detaches the texture again when done.
GLuint CGlDeviceContext::ScratchFramebuffer(GLenum target, GLenum attachment, GLuint texture) {
    glBindFramebuffer(target, m_scratchFramebuffer);
    glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture, 0);
    return m_scratchFramebuffer;
}

// Leaves the texture attached to the read framebuffer; CopyResource detaches it after reading.
void CGlDeviceContext::BindReadTexture(GLuint texture) {
    m_gl->Use();
    ScratchFramebuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
}

void CGlDeviceContext::ClearRenderTargetView(ID3D11RenderTargetView* view, const float color[4]) {
    auto* target = dynamic_cast<CGlRenderTargetView*>(view);
    if (!target || !color) return;
    m_gl->Use();
    ScratchFramebuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target->Texture().Name());
    // Only attachment 0 is written, so draw buffers left by an earlier use of the scratch
    // framebuffer do not matter.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glDisable(GL_SCISSOR_TEST);  // a clear covers the whole view whatever the rasterizer says
    // A write mask left by the last draw's blend state would otherwise mask the clear as well.
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearBufferfv(GL_COLOR, 0, color);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

void CGlDeviceContext::ClearView(ID3D11RenderTargetView* view, const float color[4], const D3D11_RECT* rects,
                                 uint32_t count) {
    auto* target = dynamic_cast<CGlRenderTargetView*>(view);
    // A count of zero clears nothing, and empty or inverted rectangles are skipped one by one.
    if (!target || !color || !rects) return;
    m_gl->Use();
    ScratchFramebuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target->Texture().Name());
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_SCISSOR_TEST);
    for (uint32_t i = 0; i < count; ++i) {
        const D3D11_RECT& r = rects[i];
        if (r.right <= r.left || r.bottom <= r.top) continue;
        // For example, left 10, top 5, right 30 and bottom 25 clear a 20x20 square.
        glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);  // rows from the top, as the rasterizer's
        glClearBufferfv(GL_COLOR, 0, color);
    }
    glDisable(GL_SCISSOR_TEST);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

void CGlDeviceContext::ClearDepthStencilView(ID3D11DepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil) {
    auto* target = dynamic_cast<CGlDepthStencilView*>(view);
    if (!target) return;
    m_gl->Use();
    ScratchFramebuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, target->Texture().Name());
    glDisable(GL_SCISSOR_TEST);
    // The last draw's depth-stencil state may have masked depth or stencil writes; both masks must
    // be open for these clears to have any effect.
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    // glClearBufferiv takes a GLint, so the byte is widened first.
    const GLint stencilValue = stencil;
    if (clearFlags & D3D11_CLEAR_DEPTH) glClearBufferfv(GL_DEPTH, 0, &depth);
    if (clearFlags & D3D11_CLEAR_STENCIL) glClearBufferiv(GL_STENCIL, 0, &stencilValue);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
}

// Keeps one draw framebuffer and re-attaches only the slots whose texture differs from the one
// recorded in m_attached. Index kTargets stands for the depth-stencil attachment, so the loop runs
// kTargets+1 times.
void CGlDeviceContext::BindTargets() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFramebuffer);
    GLenum drawBuffers[kTargets];
    for (uint32_t i = 0; i <= kTargets; ++i) {
        std::shared_ptr<CGlTexture2D> texture;
        if (i < kTargets && m_renderTargets[i]) {
            // Aliasing pointer: it keeps the view, and so its texture, alive while attached, but
            // points at the texture. Since == compares those pointers, another view of the same
            // texture needs no re-attachment.
            texture = std::shared_ptr<CGlTexture2D>(m_renderTargets[i], &m_renderTargets[i]->Texture());
        } else if (i == kTargets && m_depthView) {
            texture = std::shared_ptr<CGlTexture2D>(m_depthView, &m_depthView->Texture());
        }
        // Every color slot gets a draw-buffer entry, GL_NONE where no target is bound.
        if (i < kTargets) drawBuffers[i] = texture ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        if (texture == m_attached[i]) continue;
        // the attachment holds the texture, so its GL name cannot be reused meanwhile
        const GLenum attachment = i < kTargets ? GL_COLOR_ATTACHMENT0 + i : GL_DEPTH_STENCIL_ATTACHMENT;
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture ? texture->Name() : 0, 0);
        m_attached[i] = texture;
    }
    glDrawBuffers(kTargets, drawBuffers);
}

// Matches each vertex shader input to a layout element by semantic and index. Inputs at location
// 32 or above, and unmatched ones, stay disabled. Arrays enabled by the previous draw and unused
// now are found through the m_enabledAttributes bitmask.
void CGlDeviceContext::BindVertexInput() {
    glBindVertexArray(m_vertexArray);
    uint32_t enabled = 0;
    bool slotUsed[kVertexSlots] = {};
    for (const CShaderCode::SInput& input : Stage(ShaderStage::Vertex).shader->Code().inputs) {
        if (input.location >= 32 || !m_inputLayout) continue;
        for (const CGlInputLayout::SElement& e : m_inputLayout->m_elements) {
            if (e.semantic != input.semantic || e.index != input.index || !m_vertexBuffers[e.slot]) continue;
            const SGlFormat* format = FindGlFormat(e.format);
            glEnableVertexAttribArray(input.location);
            // The element's byte offset is relative to its slot's binding, whose stride and start
            // offset come from IASetVertexBuffers.
            glVertexAttribFormat(input.location, format->vertexSize, format->vertexType, format->normalized, e.offset);
            glVertexAttribBinding(input.location, e.slot);
            enabled |= 1u << input.location;
            slotUsed[e.slot] = true;
            break;
        }
    }
    for (uint32_t location = 0; location < 32; ++location) {
        // For example, a previous mask of 0b0111 with a current mask of 0b0101 disables only
        // location 1.
        if ((m_enabledAttributes & ~enabled) & (1u << location)) glDisableVertexAttribArray(location);
    }
    m_enabledAttributes = enabled;
    for (uint32_t slot = 0; slot < kVertexSlots; ++slot) {
        if (slotUsed[slot]) {
            // Only slots some input reads are bound. Name brings the GL copy up to date with the
            // buffer's bytes first.
            glBindVertexBuffer(slot, m_vertexBuffers[slot]->Name(), m_offsets[slot], GLsizei(m_strides[slot]));
        }
    }
}

// Binds what the shader's code declares, entry by entry: constant buffers go to UploadConstants,
// texture units get their view's texture and sampler, and for compute, image units get the
// unordered access views. Empty or out-of-range slots bind 0 rather than failing the draw.
void CGlDeviceContext::BindStage(ShaderStage stage, CGlProgram* program) {
    SStageBindings& b = Stage(stage);
    const CShaderCode& code = b.shader->Code();
    for (const CShaderCode::SConstantBuffer& buffer : code.constantBuffers) {
        program->UploadConstants(stage, buffer.slot, buffer.slot < kConstantSlots ? b.constantBuffers[buffer.slot].get() : nullptr);
    }
    for (const CShaderCode::STexture& t : code.textures) {
        glActiveTexture(GL_TEXTURE0 + t.unit);
        CGlShaderResourceView* view = t.textureSlot < kResourceSlots ? b.resources[t.textureSlot].get() : nullptr;
        glBindTexture(GL_TEXTURE_2D, view ? view->Texture().Name() : 0);
        CGlSamplerState* sampler =
            t.samplerSlot >= 0 && uint32_t(t.samplerSlot) < kSamplerSlots ? b.samplers[t.samplerSlot].get() : nullptr;
        glBindSampler(t.unit, sampler ? sampler->Name() : 0);
    }
    if (stage != ShaderStage::Compute) return;
    for (uint32_t slot : code.images) {
        CGlUnorderedAccessView* view = slot < kUavSlots ? m_uavs[slot].get() : nullptr;
        if (view) {
            CGlTexture2D& texture = view->Texture();
            // The image is bound read-write at mip 0, in the texture's own internal format.
            glBindImageTexture(slot, texture.Name(), 0, GL_FALSE, 0, GL_READ_WRITE, texture.Format().internalFormat);
        } else {
            glBindImageTexture(slot, 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA8);
        }
    }
}

void CGlDeviceContext::ApplyStates() {
    // Every draw applies all three states, plus the viewport and depth range, whatever a clear or
    // copy changed in between.
    CGlRasterizerState::Apply(m_rasterizer ? m_rasterizer->m_desc : D3D11_RASTERIZER_DESC{}, m_scissor);
    CGlBlendState::Apply(m_blend ? m_blend->m_desc : D3D11_BLEND_DESC{}, m_blendFactor);
    CGlDepthStencilState::Apply(m_depthStencil ? m_depthStencil->m_desc : D3D11_DEPTH_STENCIL_DESC{}, m_stencilRef);
    // Only viewport 0 is set. The upper-left origin chosen in CGlContext::Create makes TopLeftY
    // count rows from the top.
    glViewportIndexedf(0, m_viewport.TopLeftX, m_viewport.TopLeftY, m_viewport.Width, m_viewport.Height);
    glDepthRangeIndexed(0, m_viewport.MinDepth, m_viewport.MaxDepth);
}

void CGlDeviceContext::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
    const std::shared_ptr<CGlShader>& vertexShader = Stage(ShaderStage::Vertex).shader;
    const std::shared_ptr<CGlShader>& pixelShader = Stage(ShaderStage::Pixel).shader;
    // without a pixel shader nothing reaches the targets: nothing to draw
    if (!vertexShader || !pixelShader || !m_indexBuffer || indexCount == 0) return;
    GLenum mode;
    switch (m_topology) {
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; break;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST: mode = GL_TRIANGLES; break;
    // Other topologies draw nothing, including UNDEFINED after ClearState.
    default: return;
    }
    const uint32_t indexSize = m_indexFormat == DXGI_FORMAT_R32_UINT ? 4 : 2;
    // indices past the buffer's end are never read
    if (uint64_t(m_indexOffset) + (uint64_t(startIndex) + indexCount) * indexSize > m_indexBuffer->Desc().ByteWidth) return;
    m_gl->Use();
    // Obtained from the pixel shader for this vertex shader; a null program drops the draw.
    CGlProgram* program = pixelShader->Program(vertexShader);
    if (!program) return;
    BindTargets();
    glUseProgram(program->name());
    BindVertexInput();
    BindStage(ShaderStage::Vertex, program);
    BindStage(ShaderStage::Pixel, program);
    ApplyStates();
    // The element array binding is part of the vertex array's state, so it is bound after
    // BindVertexInput has bound m_vertexArray.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer->Name());
    // For a bound index buffer, the byte offset goes in the pointer argument. baseVertex is added
    // to each index read.
    glDrawElementsBaseVertex(mode, GLsizei(indexCount), indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(m_indexOffset) + uintptr_t(startIndex) * indexSize),
                             baseVertex);
}

void CGlDeviceContext::Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) {
    const std::shared_ptr<CGlShader>& shader = Stage(ShaderStage::Compute).shader;
    if (!shader || groupsX > kMaxDispatchGroups || groupsY > kMaxDispatchGroups || groupsZ > kMaxDispatchGroups) return;
    m_gl->Use();
    // Compute programs have no vertex shader to pair with, hence the null argument.
    CGlProgram* program = shader->Program(nullptr);
    if (!program) return;
    glUseProgram(program->name());
    BindStage(ShaderStage::Compute, program);
    glDispatchCompute(groupsX, groupsY, groupsZ);
    glMemoryBarrier(GL_ALL_BARRIER_BITS);  // Direct3D orders later reads after the writes by itself
}

void CGlDeviceContext::CopyResource(ID3D11Resource* destination, ID3D11Resource* source) {
    if (auto* to = dynamic_cast<CGlBuffer*>(destination)) {
        auto* from = dynamic_cast<CGlBuffer*>(source);
        // Buffer copies happen in memory and only between equal sizes. Changed marks the GL copy
        // and the uploaded uniforms stale.
        if (!from || from->Bytes().size() != to->Bytes().size()) return;
        to->Bytes() = from->Bytes();
        to->Changed();
        return;
    }
    auto* to = dynamic_cast<CGlTexture2D*>(destination);
    auto* from = dynamic_cast<CGlTexture2D*>(source);
    // Copying a texture onto itself is ignored; width, height and format must all match.
    if (!to || !from || to == from) return;
    const D3D11_TEXTURE2D_DESC &a = to->Desc(), &b = from->Desc();
    if (a.Width != b.Width || a.Height != b.Height || a.Format != b.Format) return;
    m_gl->Use();
    // Three cases: a memory-only source is uploaded; a memory-only destination is read back
    // through the scratch read framebuffer; otherwise the copy runs from image to image in GL.
    if (from->InMemoryOnly()) {
        to->Upload(from->Memory().data(), from->RowPitch());
    } else if (to->InMemoryOnly()) {
        // The readback goes through a color attachment, so depth-stencil textures are not read
        // back.
        if (a.Format == DXGI_FORMAT_D24_UNORM_S8_UINT) return;
        BindReadTexture(from->Name());
        glReadPixels(0, 0, GLsizei(a.Width), GLsizei(a.Height), to->Format().pixelFormat, to->Format().pixelType,
                     to->Memory().data());
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    } else if (to->Name() && from->Name()) {
        glCopyImageSubData(from->Name(), GL_TEXTURE_2D, 0, 0, 0, 0, to->Name(), GL_TEXTURE_2D, 0, 0, 0, 0,
                           GLsizei(a.Width), GLsizei(a.Height), 1);
    }
}

void CGlDeviceContext::UpdateSubresource(ID3D11Resource* destination, uint32_t subresource, const void* box,
                                         const void* data, uint32_t rowPitch, uint32_t) {
    // The slice pitch is ignored, as only 2D resources are updated.
    if (subresource != 0 || box || !data) return;  // whole resources only
    if (auto* buffer = dynamic_cast<CGlBuffer*>(destination)) {
        // Only DEFAULT-usage resources take updates; others are ignored without an error.
        if (buffer->Desc().Usage != D3D11_USAGE_DEFAULT) return;
        // Copies exactly the buffer's size from data, so the caller must supply at least that many
        // bytes.
        std::copy_n(static_cast<const uint8_t*>(data), buffer->Bytes().size(), buffer->Bytes().begin());
        buffer->Changed();
    } else if (auto* texture = dynamic_cast<CGlTexture2D*>(destination)) {
        if (texture->Desc().Usage != D3D11_USAGE_DEFAULT) return;
        m_gl->Use();
        // Texture updates reach GL at once, so Use runs first.
        texture->Upload(data, rowPitch);
    }
}

HRESULT CGlDeviceContext::Map(ID3D11Resource* resource, uint32_t subresource, D3D11_MAP type, uint32_t,
                              D3D11_MAPPED_SUBRESOURCE* mapped) {
    if (!mapped || subresource != 0) return E_INVALIDARG;
    // Only READ and WRITE_DISCARD map. Any other type leaves needed at 0 and is refused.
    uint32_t needed = 0;
    if (type == D3D11_MAP_READ) needed = D3D11_CPU_ACCESS_READ;
    if (type == D3D11_MAP_WRITE_DISCARD) needed = D3D11_CPU_ACCESS_WRITE;
    if (auto* buffer = dynamic_cast<CGlBuffer*>(resource)) {
        if (!needed || !(buffer->Desc().CPUAccessFlags & needed)) return E_INVALIDARG;
        mapped->pData = buffer->Bytes().data();
        // A buffer maps straight onto its bytes; both pitches are the buffer's full width.
        mapped->RowPitch = mapped->DepthPitch = buffer->Desc().ByteWidth;
        return S_OK;
    }
    auto* texture = dynamic_cast<CGlTexture2D*>(resource);
    if (!texture || !needed || !(texture->Desc().CPUAccessFlags & needed)) return E_INVALIDARG;
    // Textures map their in-memory copy. The depth pitch is one 2D slice; for example, 256-byte
    // rows times 64 rows give 16384.
    mapped->pData = texture->Memory().data();
    mapped->RowPitch = texture->RowPitch();
    mapped->DepthPitch = texture->RowPitch() * texture->Desc().Height;
    return S_OK;
}

void CGlDeviceContext::Unmap(ID3D11Resource* resource, uint32_t subresource) {
    if (subresource != 0) return;
    if (auto* buffer = dynamic_cast<CGlBuffer*>(resource)) {
        // Each buffer unmap counts as a change, even after a read-only map, so the next use
        // uploads again.
        buffer->Changed();
    } else if (auto* texture = dynamic_cast<CGlTexture2D*>(resource)) {
        // Textures kept in GL with CPU write access are uploaded from memory at each unmap.
        // Memory-only textures, and those without write access, skip the upload.
        if (texture->InMemoryOnly() || !(texture->Desc().CPUAccessFlags & D3D11_CPU_ACCESS_WRITE)) return;
        m_gl->Use();
        texture->Upload(texture->Memory().data(), texture->RowPitch());
    }
}

// Resets every binding to its empty value, then detaches any attached targets from the draw
// framebuffer so that neither GL nor m_attached keeps them.
void CGlDeviceContext::ClearState() {
    for (SStageBindings& stage : m_stages) stage = SStageBindings();
    for (auto& target : m_renderTargets) target.reset();
    m_depthView.reset();
    m_blend.reset();
    std::fill(m_blendFactor, m_blendFactor + 4, 1.0f);
    m_depthStencil.reset();
    m_stencilRef = 0;
    m_rasterizer.reset();
    // All zero except MaxDepth, which is 1.
    m_viewport = {0, 0, 0, 0, 0, 1};
    m_scissor = {0, 0, 0, 0};
    m_inputLayout.reset();
    for (auto& buffer : m_vertexBuffers) buffer.reset();
    m_indexBuffer.reset();
    m_topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    for (auto& view : m_uavs) view.reset();
    m_gl->Use();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFramebuffer);
    // kTargets+1 slots, as in BindTargets; the last is depth-stencil.
    for (uint32_t i = 0; i <= kTargets; ++i) {
        if (!m_attached[i]) continue;
        const GLenum attachment = i < kTargets ? GL_COLOR_ATTACHMENT0 + i : GL_DEPTH_STENCIL_ATTACHMENT;
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
        m_attached[i].reset();
    }
}

void CGlDeviceContext::Flush() {
    // Use runs the queued work first, so work queued from other threads reaches GL before the
    // flush.
    m_gl->Use();
    glFlush();
}

} // namespace velmora::platform
