// Drawing the layers' quads: held for the current target until something
// else uses the device, then drawn in runs that share their state, one call
// a run (the glyphs of a text from one atlas page are one call), through
// buffers the renderer keeps.
#include <algorithm>

#include "graphics/gpu_renderer.h"
#include "graphics/gpu_surface.h"
#include "display/layer.h"

namespace velmora {

using namespace platform;

namespace {

// Each DrawIndexed call covers at most this many quads. The index buffer holds 4096 × 6 = 24576
// indices, and the highest one is 4095 × 4 + 3 = 16383. Longer runs are split in DrawRun, which
// moves the base vertex by 4 per quad so that the same indices serve every chunk.
constexpr size_t kQuadsPerCall = 4096;     // 16-bit indices reach 16384 quads; this keeps the index buffer small
// The smallest vertex buffer, counted in quads. MakeQuadBuffers doubles from here, or from the
// current size, until the list fits: 300 quads need 512.
constexpr size_t kFirstQuadCapacity = 256;

// The colour result is image × source + target × destination. Add puts colour weighted by alpha on
// top of the target. Multiply keeps only target × image colour. Screen gives image × (1 − target)
// + target. Every other mode, including one that GetBlendState clamped to normal, gets ordinary
// alpha blending.
void BlendFactors(int mode, D3D11_BLEND& source, D3D11_BLEND& destination) {
    switch (mode) {
    case kLayerAdd: source = D3D11_BLEND_SRC_ALPHA, destination = D3D11_BLEND_ONE; break;
    case kLayerMultiply: source = D3D11_BLEND_ZERO, destination = D3D11_BLEND_SRC_COLOR; break;
    case kLayerScreen: source = D3D11_BLEND_INV_DEST_COLOR, destination = D3D11_BLEND_ONE; break;
    default: source = D3D11_BLEND_SRC_ALPHA, destination = D3D11_BLEND_INV_SRC_ALPHA;  // normal, colour key
    }
}

// Makes a buffer of size bytes for one bind flag, filled from data when data is given. On failure
// it returns null, and the callers then stop drawing: MakeQuadBuffers reports it, and DrawRun
// returns.
std::shared_ptr<ID3D11Buffer> MakeBuffer(ID3D11Device& device, size_t size, uint32_t binding, const void* data) {
    D3D11_BUFFER_DESC desc;
    desc.ByteWidth = static_cast<uint32_t>(size);
    desc.BindFlags = binding;
    D3D11_SUBRESOURCE_DATA initial{data, 0, 0};
    std::shared_ptr<ID3D11Buffer> buffer;
    (void)device.CreateBuffer(&desc, data ? &initial : nullptr, &buffer);  // a missing buffer only stops drawing
    return buffer;
}

}  // namespace

// Keeps one cached state per layer mode, made on first request. A mode outside the table uses the
// normal slot. The result is null without a device or when creation fails, and CGpuLayer::Draw
// then drops the quad.
std::shared_ptr<ID3D11BlendState> CGpuRenderer::GetBlendState(int layerMode) {
    if (layerMode < 0 || layerMode >= static_cast<int>(std::size(m_blendStates))) layerMode = kLayerNormal;
    std::shared_ptr<ID3D11BlendState>& state = m_blendStates[layerMode];
    // A cached state returns at once. Without a device the empty slot is returned, and it stays
    // empty.
    if (state || !m_device) return state;
    D3D11_BLEND_DESC desc;
    D3D11_RENDER_TARGET_BLEND_DESC& target = desc.RenderTarget[0];
    target.BlendEnable = true;
    BlendFactors(layerMode, target.SrcBlend, target.DestBlend);
    target.BlendOp = D3D11_BLEND_OP_ADD;
    // Alpha accumulates the same way in every mode: source alpha × source alpha + target alpha.
    // For example, 0.5 over 0.4 gives 0.25 + 0.4 = 0.65.
    target.SrcBlendAlpha = D3D11_BLEND_SRC_ALPHA;
    target.DestBlendAlpha = D3D11_BLEND_ONE;
    target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
    target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    (void)m_device->CreateBlendState(&desc, &state);  // asked for again at the next draw
    return state;
}

// Nothing reaches the device here. On the back buffer during a frame, the quad joins the frame's
// list. Otherwise it waits in m_heldQuads until FlushQuads, which runs on a change of target,
// before a copy, a capture or Present. Clear throws held quads away.
void CGpuRenderer::DrawQuad(SGpuQuad&& quad) {
    if (!m_renderTarget && m_framing) {
        m_frameQuads.push_back(std::move(quad));
    } else {
        m_heldQuads.push_back(std::move(quad));
    }
}

// The quad is drawn at once and alone. Held quads are flushed first so that the copy contains
// them. A true from MakeCopy drops the quad. Slot 0 is overwritten with the target's view and
// version, so the quad must already carry at least that slot; CGpuLayer leaves it empty for this
// purpose.
void CGpuRenderer::DrawOverCopy(SGpuQuad&& quad) {
    auto* target = dynamic_cast<CGpuSurface*>(m_renderTarget);
    if (!target || quad.state.textures.empty()) return;
    FlushQuads();  // the copy shows them
    if (target->MakeCopy()) return;
    quad.state.textures[0] = {target->GetShaderResourceView(), target, target->GetVersion()};
    DrawQuadList(&quad, 1, m_renderTarget, WholeTarget(m_renderTarget));
    target->DropCopy();
}

// An empty list returns before any device call, so flushing on every change of target costs
// nothing when nothing is held.
void CGpuRenderer::FlushQuads() {
    if (m_heldQuads.empty()) return;
    DrawQuadList(m_heldQuads.data(), m_heldQuads.size(), m_renderTarget, WholeTarget(m_renderTarget));
    m_heldQuads.clear();
    if (!m_renderTarget) DrawnOutsideFrame();
}

// A null target means the back buffer. A surface that is not a CGpuSurface gives null, and
// DrawQuadList then returns without drawing.
ID3D11RenderTargetView* CGpuRenderer::TargetView(ISurface* target) {
    if (!target) return m_backBufferView.get();
    auto* surface = dynamic_cast<CGpuSurface*>(target);
    return surface ? surface->GetRenderTargetView().get() : nullptr;
}

// For a surface this is its texture size. For the back buffer it is the stored description, which
// is zero after ReleaseDeviceObjects, so the area is empty and nothing is drawn.
D3D11_RECT CGpuRenderer::WholeTarget(ISurface* target) {
    if (target) return {0, 0, target->GetTextureWidth(), target->GetTextureHeight()};
    return {0, 0, static_cast<int32_t>(m_backBufferDesc.Width), static_cast<int32_t>(m_backBufferDesc.Height)};
}

// Returns true when drawing cannot go on, including when there is no device. The index buffer is
// built once for kQuadsPerCall quads, the b0 buffer once, and the vertex buffer grows by doubling.
bool CGpuRenderer::MakeQuadBuffers(size_t quads) {
    if (!m_device) return true;
    if (!m_quadIndexBuffer) {
        std::vector<uint16_t> indices;
        indices.reserve(kQuadsPerCall * 6);
        for (size_t quad = 0; quad < kQuadsPerCall; ++quad) {
            const auto first = static_cast<uint16_t>(quad * 4);  // two triangles of the strip's four corners
            // With the strip order top left, top right, bottom left, bottom right, these are the
            // triangles 0-1-2 and 2-1-3. Quad 2 starts at vertex 8 and gets 8, 9, 10, 10, 9, 11.
            for (int corner : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<uint16_t>(first + corner));
        }
        m_quadIndexBuffer = MakeBuffer(*m_device, indices.size() * sizeof indices[0], D3D11_BIND_INDEX_BUFFER, indices.data());
    }
    if (!m_quadConstantBuffer) {
        m_quadConstantBuffer = MakeBuffer(*m_device, sizeof(SGpuLayerConstants), D3D11_BIND_CONSTANT_BUFFER, nullptr);
    }
    if (m_quadVertices.size() < quads * 4 || !m_quadVertexBuffer) {
        // The buffer grows from the larger of 256 and its current quad count. For example, at 512
        // quads, a need of 1500 goes 512 → 1024 → 2048.
        size_t capacity = std::max(kFirstQuadCapacity, m_quadVertices.size() / 4);
        while (capacity < quads) capacity *= 2;
        m_quadVertexBuffer = MakeBuffer(*m_device, capacity * 4 * sizeof(SGpuVertex), D3D11_BIND_VERTEX_BUFFER, nullptr);
        // The CPU copy has exactly the buffer's size, because UpdateSubresource with no box reads
        // the whole buffer from it. On failure it is emptied, so the next call tries again.
        m_quadVertices.assign(m_quadVertexBuffer ? capacity * 4 : 0, SGpuVertex{});
    }
    return !m_quadIndexBuffer || !m_quadConstantBuffer || !m_quadVertexBuffer;
}

// Draws, in list order, the quads whose bounds meet area, clipped by the scissor to area.
// m_quadsToDraw points into the caller's array, so it is cleared before returning.
void CGpuRenderer::DrawQuadList(const SGpuQuad* quads, size_t count, ISurface* target, const D3D11_RECT& area) {
    ID3D11RenderTargetView* const view = TargetView(target);
    if (!m_context || !view || IsEmptyRect(area)) return;
    m_quadsToDraw.clear();
    for (size_t i = 0; i < count; ++i) {
        if (RectsMeet(quads[i].bounds, area)) m_quadsToDraw.push_back(&quads[i]);
    }
    // An empty selection or a missing buffer returns before any pipeline state is changed.
    if (m_quadsToDraw.empty() || MakeQuadBuffers(m_quadsToDraw.size())) return;
    for (size_t i = 0; i < m_quadsToDraw.size(); ++i) {
        std::copy(std::begin(m_quadsToDraw[i]->vertices), std::end(m_quadsToDraw[i]->vertices), &m_quadVertices[i * 4]);
    }
    // All selected quads go up in one update. Selected quad i occupies vertices 4i to 4i + 3,
    // which DrawRun addresses through the base vertex.
    m_context->UpdateSubresource(m_quadVertexBuffer.get(), 0, nullptr, m_quadVertices.data(), 0, 0);

    ID3D11RenderTargetView* views[] = {view};
    m_context->OMSetRenderTargets(1, views, nullptr);
    const D3D11_RECT whole = WholeTarget(target);
    // The viewport spans the whole target, matching the division by the target size in PlaceQuad.
    // Only the scissor limits the drawing to area.
    const D3D11_VIEWPORT viewport{0, 0, static_cast<float>(whole.right), static_cast<float>(whole.bottom), 0, 1};
    m_context->RSSetViewports(1, &viewport);
    m_context->RSSetState(m_scissorRasterizer.get());
    m_context->RSSetScissorRects(1, &area);
    m_context->VSSetShader(m_vertexShader.get());
    m_context->IASetInputLayout(m_inputLayout.get());
    ID3D11Buffer* vertexBuffer = m_quadVertexBuffer.get();
    const uint32_t stride = sizeof(SGpuVertex), offset = 0;
    m_context->IASetVertexBuffers(0, 1, &vertexBuffer, &stride, &offset);
    m_context->IASetIndexBuffer(m_quadIndexBuffer.get(), DXGI_FORMAT_R16_UINT, 0);
    m_context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    ID3D11SamplerState* sampler = m_sampler.get();
    m_context->PSSetSamplers(0, 1, &sampler);
    // Quads left out between two of one state lie outside the area: joining
    // the two changes no pixel that is drawn.
    for (size_t first = 0; first < m_quadsToDraw.size();) {
        // A run is the longest stretch of equal state. The states A A B A make three runs.
        size_t end = first + 1;
        while (end < m_quadsToDraw.size() && m_quadsToDraw[end]->state == m_quadsToDraw[first]->state) ++end;
        DrawRun(m_quadsToDraw[first]->state, first, end - first);
        first = end;
    }
    m_context->RSSetState(m_rasterizer.get());  // others draw the whole target
    m_quadsToDraw.clear();
}

// The quads first .. first + count - 1 of the vertex buffer.
void CGpuRenderer::DrawRun(const SGpuQuadState& state, size_t first, size_t count) {
    // b0 is always bound. b1 is bound only for a named shader that has constants.
    ID3D11Buffer* constants[] = {m_quadConstantBuffer.get(), nullptr};
    uint32_t constantCount = 1;
    if (!state.shaderConstants.empty()) {
        const size_t bytes = state.shaderConstants.size() * sizeof(float);
        // The b1 buffer is made again whenever this state needs more bytes than it holds, sized
        // exactly to this state.
        if (m_shaderConstantValues.size() * sizeof(float) < bytes || !m_shaderConstantBuffer) {
            m_shaderConstantBuffer = MakeBuffer(*m_device, bytes, D3D11_BIND_CONSTANT_BUFFER, nullptr);
            m_shaderConstantValues.assign(m_shaderConstantBuffer ? state.shaderConstants.size() : 0, 0.0f);
        }
        if (!m_shaderConstantBuffer) return;  // without its constants the program would read others'
        // The tail beyond this state's values is zeroed, so a shorter set never reads a longer
        // earlier one. For example, with a buffer of 8 floats and 4 values, floats 4 to 7 become
        // 0.
        std::fill(std::copy(state.shaderConstants.begin(), state.shaderConstants.end(), m_shaderConstantValues.begin()),
                  m_shaderConstantValues.end(), 0.0f);
        m_context->UpdateSubresource(m_shaderConstantBuffer.get(), 0, nullptr, m_shaderConstantValues.data(), 0, 0);
        constants[1] = m_shaderConstantBuffer.get();
        constantCount = 2;
    }
    // b0 is written per run, because every run carries its own alpha, colour and mask values.
    m_context->UpdateSubresource(m_quadConstantBuffer.get(), 0, nullptr, &state.constants, 0, 0);
    m_context->PSSetConstantBuffers(0, constantCount, constants);
    m_context->PSSetShader(state.shader.get());
    m_context->OMSetBlendState(state.blend.get(), nullptr, 0xFFFFFFFF);
    // The slots follow the texture list from t0. A null view leaves its slot unbound.
    std::vector<ID3D11ShaderResourceView*> views;
    for (const SGpuTexture& texture : state.textures) views.push_back(texture.view.get());
    m_context->PSSetShaderResources(0, static_cast<uint32_t>(views.size()), views.data());
    for (size_t done = 0; done < count; done += kQuadsPerCall) {
        const size_t quads = std::min(kQuadsPerCall, count - done);
        // The indices stay within 0 to 16383, and the base vertex selects the chunk. With first 10
        // and done 4096, the base vertex is (10 + 4096) × 4 = 16424.
        m_context->DrawIndexed(static_cast<uint32_t>(quads * 6), 0, static_cast<int32_t>((first + done) * 4));
    }
    // Unbinding afterwards means a texture read here is not still bound as an input when it later
    // becomes a render target.
    std::fill(views.begin(), views.end(), nullptr);
    m_context->PSSetShaderResources(0, static_cast<uint32_t>(views.size()), views.data());
}

// The buffers and blend states are made again on demand. The scissor rasterizer returns only with
// CreateShadersAndStates.
void CGpuRenderer::ReleaseQuadObjects() {
    ForgetFrames();
    m_quadsToDraw.clear();
    m_quadVertices.clear();
    m_shaderConstantValues.clear();
    m_quadVertexBuffer.reset();
    m_quadIndexBuffer.reset();
    m_quadConstantBuffer.reset();
    m_shaderConstantBuffer.reset();
    for (auto& state : m_blendStates) state.reset();
    m_scissorRasterizer.reset();
}

}  // namespace velmora
