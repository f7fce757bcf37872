// A GPU renderer on a recording device: no GL, no window. Every Create call
// succeeds (unless the test makes one fail) and is counted; the context keeps
// what is bound and records each Dispatch with the image-scaling constants
// and the views bound at that moment, each draw, each clear and each upload. Layers draw
// no pixels on it. Started, the renderer also has a recording swap chain
// whose calls a test can make fail, and staging textures hold bytes that
// copies and maps move.
#pragma once
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "graphics/gpu_renderer.h"
#include "graphics/gpu_surface.h"
#include "graphics/image_scaler.h"

namespace velmora {

// Keeps the description it was made with so that GetDesc returns it unchanged; m_bytes is what
// CopyResource and Map work on, and when it is empty Map does not treat the texture as mappable
// and returns E_INVALIDARG.
class CFakeTexture : public platform::ID3D11Texture2D {
public:
    // Pixels (4 bytes each) only where the test reads them: staging textures and the swap chain's buffers.
    explicit CFakeTexture(const platform::D3D11_TEXTURE2D_DESC& desc, bool withBytes = false) : m_desc(desc) {
        // The size is Width × Height × 4, worked out in size_t so that large sizes do not wrap in
        // 32 bits: a 640 × 480 staging texture gets 1,228,800 bytes.
        if (withBytes || desc.Usage == platform::D3D11_USAGE_STAGING) m_bytes.resize(size_t(desc.Width) * desc.Height * 4);
    }
    void GetDesc(platform::D3D11_TEXTURE2D_DESC* desc) const override { *desc = m_desc; }
    platform::D3D11_TEXTURE2D_DESC m_desc;
    std::vector<uint8_t> m_bytes;
};

// A buffer whose bytes are zero until CreateBuffer copies initial data in; Map hands those bytes
// out, and Dispatch reads them as b0's constants.
class CFakeBuffer : public platform::ID3D11Buffer {
public:
    // m_desc is declared before m_bytes, so it is set first, and the vector is value-initialised
    // to ByteWidth zero bytes.
    explicit CFakeBuffer(const platform::D3D11_BUFFER_DESC& desc) : m_desc(desc), m_bytes(desc.ByteWidth) {}
    void GetDesc(platform::D3D11_BUFFER_DESC* desc) const override { *desc = m_desc; }
    platform::D3D11_BUFFER_DESC m_desc;
    std::vector<uint8_t> m_bytes;
};

// A view remembers the resource it shows, so that a test can tell surfaces apart.
struct CFakeView : platform::ID3D11ShaderResourceView, platform::ID3D11RenderTargetView,
                   platform::ID3D11UnorderedAccessView, platform::ID3D11DepthStencilView {
    // A borrowed pointer: the view does not keep the resource alive, and Shown returns it so that
    // a test can compare it with TextureOf or a buffer.
    explicit CFakeView(platform::ID3D11Resource* shown) : resource(shown) {}
    platform::ID3D11Resource* resource;
};
// One empty type stands in for every state and shader interface, so MakeObject can hand the same
// kind of object back as any of them.
struct CFakeObject : platform::ID3D11SamplerState, platform::ID3D11RasterizerState, platform::ID3D11BlendState,
                     platform::ID3D11DepthStencilState, platform::ID3D11InputLayout, platform::ID3D11VertexShader,
                     platform::ID3D11PixelShader, platform::ID3D11ComputeShader {};

// Every Create call except a pixel shader that is set to fail goes through Next. m_creates
// therefore numbers calls of all kinds in one sequence, and m_failAt and m_throwAt index that
// sequence.
class CFakeDevice : public platform::ID3D11Device {
public:
    using HRESULT = platform::HRESULT;

    // The call's failure, when the test asked for one at this (0-based)
    // Create call; at m_throwAt the device throws, as a library at a limit does.
    HRESULT Next() {
        // The throwing call is still counted before the throw, so m_creates afterwards includes
        // it. The default of -1 never matches, because the count starts at 0 and only grows.
        if (m_creates == m_throwAt) {
            ++m_creates;
            throw std::bad_alloc();
        }
        // The index is compared before it is incremented. With m_failAt = 2, the third Create call
        // returns m_failure and leaves m_creates at 3, and the calls after it succeed again.
        return m_creates++ == m_failAt ? m_failure : platform::S_OK;
    }

    HRESULT CreateTexture2D(const platform::D3D11_TEXTURE2D_DESC* desc, const platform::D3D11_SUBRESOURCE_DATA* data,
                            std::shared_ptr<platform::ID3D11Texture2D>* texture) override {
        // On failure no texture is made or recorded, and *texture is left as the caller passed it.
        if (const HRESULT result = Next()) return result;
        auto made = std::make_shared<CFakeTexture>(*desc);
        m_textures.push_back(made);
        // Only RGBA32F initial data is kept. Each row is copied on its own because the source rows
        // are SysMemPitch apart while the table is packed at Width × 16 bytes. With Width 8 and
        // pitch 256, row r copies 128 bytes from byte r·256 to float r·32.
        if (data && desc->Format == platform::DXGI_FORMAT_R32G32B32A32_FLOAT) {
            std::vector<float> values(size_t(desc->Width) * desc->Height * 4);
            for (uint32_t row = 0; row < desc->Height; ++row) {
                std::memcpy(values.data() + size_t(row) * desc->Width * 4,
                            static_cast<const uint8_t*>(data->pSysMem) + size_t(row) * data->SysMemPitch, desc->Width * 16);
            }
            // Tables are added only for RGBA32F textures created with data, so their indices
            // follow that order, not the indices in m_textures.
            m_floatTables.push_back(values);
        }
        *texture = made;
        return platform::S_OK;
    }
    HRESULT CreateBuffer(const platform::D3D11_BUFFER_DESC* desc, const platform::D3D11_SUBRESOURCE_DATA* data,
                         std::shared_ptr<platform::ID3D11Buffer>* buffer) override {
        if (const HRESULT result = Next()) return result;
        auto made = std::make_shared<CFakeBuffer>(*desc);
        // ByteWidth bytes are copied from pSysMem. Data whose pSysMem is null leaves the buffer at
        // zero.
        if (data && data->pSysMem) std::memcpy(made->m_bytes.data(), data->pSysMem, desc->ByteWidth);
        *buffer = made;
        return platform::S_OK;
    }
    // CFakeView implements all four view interfaces, so this one template serves every Create…View
    // call. The view records the resource so that Shown can report it later.
    template <class View>
    HRESULT MakeView(platform::ID3D11Resource* resource, std::shared_ptr<View>* view) {
        if (const HRESULT result = Next()) return result;
        *view = std::make_shared<CFakeView>(resource);
        return platform::S_OK;
    }
    HRESULT CreateShaderResourceView(platform::ID3D11Resource* r, const platform::D3D11_SHADER_RESOURCE_VIEW_DESC*,
                                     std::shared_ptr<platform::ID3D11ShaderResourceView>* v) override { return MakeView(r, v); }
    HRESULT CreateRenderTargetView(platform::ID3D11Resource* r, const platform::D3D11_RENDER_TARGET_VIEW_DESC*,
                                   std::shared_ptr<platform::ID3D11RenderTargetView>* v) override { return MakeView(r, v); }
    HRESULT CreateUnorderedAccessView(platform::ID3D11Resource* r, const platform::D3D11_UNORDERED_ACCESS_VIEW_DESC*,
                                      std::shared_ptr<platform::ID3D11UnorderedAccessView>* v) override { return MakeView(r, v); }
    HRESULT CreateDepthStencilView(platform::ID3D11Resource* r, const platform::D3D11_DEPTH_STENCIL_VIEW_DESC*,
                                   std::shared_ptr<platform::ID3D11DepthStencilView>* v) override { return MakeView(r, v); }
    template <class Object>
    HRESULT MakeObject(std::shared_ptr<Object>* object) {
        if (const HRESULT result = Next()) return result;
        *object = std::make_shared<CFakeObject>();
        return platform::S_OK;
    }
    HRESULT CreateSamplerState(const platform::D3D11_SAMPLER_DESC* desc,
                               std::shared_ptr<platform::ID3D11SamplerState>* s) override {
        // The description is recorded before Next runs, so even a call that fails or throws
        // updates m_lastSampler.
        m_lastSampler = *desc;
        return MakeObject(s);
    }
    HRESULT CreateRasterizerState(const platform::D3D11_RASTERIZER_DESC*,
                                  std::shared_ptr<platform::ID3D11RasterizerState>* s) override { return MakeObject(s); }
    HRESULT CreateBlendState(const platform::D3D11_BLEND_DESC*, std::shared_ptr<platform::ID3D11BlendState>* s) override {
        return MakeObject(s);
    }
    HRESULT CreateDepthStencilState(const platform::D3D11_DEPTH_STENCIL_DESC*,
                                    std::shared_ptr<platform::ID3D11DepthStencilState>* s) override { return MakeObject(s); }
    HRESULT CreateInputLayout(const platform::D3D11_INPUT_ELEMENT_DESC*, uint32_t, const void*, size_t,
                              std::shared_ptr<platform::ID3D11InputLayout>* l) override { return MakeObject(l); }
    HRESULT CreateVertexShader(const void*, size_t, std::nullptr_t,
                               std::shared_ptr<platform::ID3D11VertexShader>* s) override { return MakeObject(s); }
    HRESULT CreatePixelShader(const void*, size_t, std::nullptr_t,
                              std::shared_ptr<platform::ID3D11PixelShader>* s) override {
        // These failures skip Next, so they do not advance m_creates and cannot trigger m_failAt
        // or m_throwAt. Once the count reaches zero, calls go through Next again.
        if (m_pixelShaderFailures > 0) {
            --m_pixelShaderFailures;
            return m_failure;
        }
        return MakeObject(s);
    }
    HRESULT CreateComputeShader(const void*, size_t, std::nullptr_t,
                                std::shared_ptr<platform::ID3D11ComputeShader>* s) override {
        // Counted before Next, so attempts that fail or throw are included.
        ++m_computeShaders;
        return MakeObject(s);
    }
    // Returns 11_0 whatever level the renderer reports through its own GetFeatureLevel.
    platform::D3D_FEATURE_LEVEL GetFeatureLevel() const override { return platform::D3D_FEATURE_LEVEL_11_0; }
    // Leaves its argument untouched; the context reaches the renderer through Start instead.
    void GetImmediateContext(std::shared_ptr<platform::ID3D11DeviceContext>*) override {}
    HRESULT As(std::shared_ptr<platform::IDXGIDevice1>*) override { return platform::E_NOTIMPL; }

    // Every call that reached Next, including ones that failed or threw.
    int m_creates = 0;
    int m_failAt = -1;
    int m_throwAt = -1;
    // Returned both by the m_failAt call and by each pixel shader failure.
    HRESULT m_failure = platform::E_OUTOFMEMORY;
    int m_pixelShaderFailures = 0;  // the next pixel shaders that fail with m_failure
    int m_computeShaders = 0;
    std::vector<std::shared_ptr<CFakeTexture>> m_textures;  // every texture made, in order
    std::vector<std::vector<float>> m_floatTables;          // the initial data of RGBA32F textures
    platform::D3D11_SAMPLER_DESC m_lastSampler;
};

// Only the compute bindings are kept (the shader, b0, t0 to t2, s0 and u0), and each Dispatch
// takes a snapshot of them. Graphics-pipeline setters do nothing, so draws are only counted and
// logged in m_steps.
class CFakeContext : public platform::ID3D11DeviceContext {
public:
    using HRESULT = platform::HRESULT;
    struct SDispatch {
        uint32_t x, y, z;
        SImageScalerConfig config;         // b0 at the time
        platform::ID3D11Resource* input;   // t0's texture
        platform::ID3D11Resource* output;  // u0's texture
        bool tablesAndSamplerBound;        // t1, t2, s0 and the shader
    };

    void OMSetRenderTargets(uint32_t, platform::ID3D11RenderTargetView* const*, platform::ID3D11DepthStencilView*) override {}
    void OMSetBlendState(platform::ID3D11BlendState*, const float[4], uint32_t) override {}
    void OMSetDepthStencilState(platform::ID3D11DepthStencilState*, uint32_t) override {}
    void RSSetViewports(uint32_t, const platform::D3D11_VIEWPORT*) override {}
    void RSSetScissorRects(uint32_t, const platform::D3D11_RECT*) override {}
    void RSSetState(platform::ID3D11RasterizerState*) override {}
    void IASetInputLayout(platform::ID3D11InputLayout*) override {}
    void IASetVertexBuffers(uint32_t, uint32_t, platform::ID3D11Buffer* const*, const uint32_t*, const uint32_t*) override {}
    void IASetIndexBuffer(platform::ID3D11Buffer*, platform::DXGI_FORMAT, uint32_t) override {}
    void IASetPrimitiveTopology(platform::D3D11_PRIMITIVE_TOPOLOGY) override {}
    void VSSetShader(platform::ID3D11VertexShader*) override {}
    void PSSetShader(platform::ID3D11PixelShader*) override {}
    void CSSetShader(platform::ID3D11ComputeShader* shader) override { m_shader = shader; }
    void VSSetConstantBuffers(uint32_t, uint32_t, platform::ID3D11Buffer* const*) override {}
    void PSSetConstantBuffers(uint32_t, uint32_t, platform::ID3D11Buffer* const*) override {}
    void CSSetConstantBuffers(uint32_t start, uint32_t count, platform::ID3D11Buffer* const* buffers) override {
        // Only slot 0 is tracked. A null entry or a buffer that is not a CFakeBuffer leaves
        // m_constants null, and then Dispatch leaves its config zeroed; a call starting past slot
        // 0 leaves it as it was.
        if (start == 0 && count > 0) m_constants = dynamic_cast<CFakeBuffer*>(buffers[0]);
    }
    void PSSetShaderResources(uint32_t, uint32_t, platform::ID3D11ShaderResourceView* const*) override {}
    void CSSetShaderResources(uint32_t start, uint32_t count, platform::ID3D11ShaderResourceView* const* views) override {
        // Slots past t2 are dropped. For example, start 1 with count 3 sets t1 and t2 and ignores
        // the third view. Null entries unbind a slot.
        for (uint32_t i = 0; i < count && start + i < 3; ++i) m_resources[start + i] = views[i];
    }
    void PSSetSamplers(uint32_t, uint32_t, platform::ID3D11SamplerState* const*) override {}
    void CSSetSamplers(uint32_t start, uint32_t count, platform::ID3D11SamplerState* const* samplers) override {
        if (start == 0 && count > 0) m_sampler = samplers[0];
    }
    void CSSetUnorderedAccessViews(uint32_t start, uint32_t count, platform::ID3D11UnorderedAccessView* const* views,
                                   const uint32_t*) override {
        if (start == 0 && count > 0) m_unordered = views[0];
    }
    void ClearRenderTargetView(platform::ID3D11RenderTargetView* view, const float[4]) override {
        // A null view, or one that is not a CFakeView, is recorded as a null resource.
        m_clears.push_back(Shown(view));
        m_steps += "clear ";
    }
    void ClearView(platform::ID3D11RenderTargetView* view, const float[4], const platform::D3D11_RECT* rects,
                   uint32_t count) override {
        m_clears.push_back(Shown(view));
        // Every rect of every partial clear goes into one flat list, so a test cannot tell which
        // clear a rect came from by this list alone.
        for (uint32_t i = 0; i < count; ++i) m_clearedRects.push_back(rects[i]);
        m_steps += "clear ";
    }
    void ClearDepthStencilView(platform::ID3D11DepthStencilView*, uint32_t, float, uint8_t) override {}
    // The only draw call that is counted; the arguments are not kept.
    void DrawIndexed(uint32_t, uint32_t, int32_t) override {
        ++m_draws;
        m_steps += "draw ";
    }
    void Dispatch(uint32_t x, uint32_t y, uint32_t z) override {
        // Bindings persist after the dispatch. A second Dispatch with nothing rebound records the
        // same inputs, and the flag is true only when t1, t2, s0 and the shader are all non-null.
        SDispatch d{x, y, z, {}, Shown(m_resources[0]), Shown(m_unordered),
                    m_resources[1] && m_resources[2] && m_sampler && m_shader};
        // The constants are copied only when b0's buffer is exactly the size of
        // SImageScalerConfig; otherwise the config stays value-initialised.
        if (m_constants && m_constants->m_bytes.size() == sizeof d.config) {
            std::memcpy(&d.config, m_constants->m_bytes.data(), sizeof d.config);
        }
        m_dispatches.push_back(d);
    }
    void CopyResource(platform::ID3D11Resource* destination, platform::ID3D11Resource* source) override {
        auto* to = dynamic_cast<CFakeTexture*>(destination);
        auto* from = dynamic_cast<CFakeTexture*>(source);
        // Bytes move only between two CFakeTextures of equal byte count, such as an 800 × 600 back
        // buffer (1,920,000 bytes) and a staging texture of the same size. Any other pair is left
        // unchanged.
        if (to && from && to->m_bytes.size() == from->m_bytes.size()) to->m_bytes = from->m_bytes;
    }
    void UpdateSubresource(platform::ID3D11Resource* destination, uint32_t, const void*, const void*, uint32_t,
                           uint32_t) override {
        // Records only that a texture upload happened; the source data is not copied into m_bytes.
        if (dynamic_cast<CFakeTexture*>(destination)) m_steps += "upload ";
    }
    HRESULT Map(platform::ID3D11Resource* resource, uint32_t, platform::D3D11_MAP, uint32_t,
                platform::D3D11_MAPPED_SUBRESOURCE* mapped) override {
        // Checked before the resource is looked at, so a set failure applies to every Map.
        if (m_mapFailure) return m_mapFailure;
        if (auto* texture = dynamic_cast<CFakeTexture*>(resource); texture && !texture->m_bytes.empty()) {
            mapped->pData = texture->m_bytes.data();
            // Rows are packed, so RowPitch is Width × 4: 400 bytes for a texture 100 wide.
            mapped->RowPitch = texture->m_desc.Width * 4;
            return platform::S_OK;
        }
        auto* buffer = dynamic_cast<CFakeBuffer*>(resource);
        if (!buffer) return platform::E_INVALIDARG;
        // RowPitch is left untouched for buffers.
        mapped->pData = buffer->m_bytes.data();
        return platform::S_OK;
    }
    void Unmap(platform::ID3D11Resource*, uint32_t) override {}
    void ClearState() override {}
    void Flush() override {}

    template <class View>
    static platform::ID3D11Resource* Shown(View* view) {
        // Used both on views bound to the context and on views that a surface hands out; anything
        // that is not a CFakeView gives null.
        auto* fake = dynamic_cast<CFakeView*>(view);
        return fake ? fake->resource : nullptr;
    }

    std::vector<SDispatch> m_dispatches;
    // One entry per ClearRenderTargetView or ClearView call, in order.
    std::vector<platform::ID3D11Resource*> m_clears;  // the texture of each cleared view (null: no view)
    std::vector<platform::D3D11_RECT> m_clearedRects;  // of views cleared in part
    int m_draws = 0;
    std::string m_steps;  // "clear ", "draw " and "upload " (of a texture) in the order they came
    HRESULT m_mapFailure = platform::S_OK;
    // Borrowed raw pointers: the context does not keep these views alive, and neither do the other
    // binding fields below.
    platform::ID3D11ShaderResourceView* m_resources[3] = {};  // t0..t2, borrowed
    platform::ID3D11UnorderedAccessView* m_unordered = nullptr;
    platform::ID3D11SamplerState* m_sampler = nullptr;
    platform::ID3D11ComputeShader* m_shader = nullptr;
    // Points into a buffer that the caller owns; Dispatch reads it at the moment of the call.
    CFakeBuffer* m_constants = nullptr;
};

// Two buffers of the window's size whose pixels buffer 1 shows; each call
// can be made to fail, Present with one result after another.
class CFakeSwapChain : public platform::IDXGISwapChain {
public:
    using HRESULT = platform::HRESULT;
    // Both buffers exist from construction, so GetBuffer works before any resize.
    CFakeSwapChain(uint32_t width, uint32_t height) : m_width(width), m_height(height) { MakeBuffers(); }

    // Delegates with no parameters, so a plain Present also clears m_dirtyRects.
    HRESULT Present(uint32_t syncInterval, uint32_t flags) override { return Present1(syncInterval, flags, nullptr); }
    HRESULT Present1(uint32_t, uint32_t, const platform::DXGI_PRESENT_PARAMETERS* parameters) override {
        // Replaced on each present, so only the last present's rects remain.
        m_dirtyRects.clear();
        for (uint32_t i = 0; parameters && i < parameters->DirtyRectsCount; ++i) {
            m_dirtyRects.push_back(parameters->pDirtyRects[i]);
        }
        // Counted whether the result is success or failure; each call takes one queued result.
        ++m_presents;
        if (m_presentResults.empty()) return platform::S_OK;
        const HRESULT result = m_presentResults.front();
        m_presentResults.pop_front();
        return result;
    }
    HRESULT GetBuffer(uint32_t index, std::shared_ptr<platform::ID3D11Texture2D>* buffer) override {
        // A failure leaves *buffer as passed. index picks one of the two buffers.
        if (m_getBufferFailure) return m_getBufferFailure;
        *buffer = m_buffers[index];
        return platform::S_OK;
    }
    HRESULT ResizeBuffers(uint32_t, uint32_t, uint32_t, platform::DXGI_FORMAT, uint32_t) override {
        // The requested sizes are ignored and both buffers are rebuilt at m_width × m_height, so a
        // test sets those fields before the resize. Pointers taken earlier from GetBuffer keep the
        // old textures.
        if (m_resizeFailure) return m_resizeFailure;
        MakeBuffers();
        return platform::S_OK;
    }
    void MakeBuffers() {
        platform::D3D11_TEXTURE2D_DESC desc;
        desc.Width = m_width;
        desc.Height = m_height;
        desc.Format = platform::DXGI_FORMAT_B8G8R8A8_UNORM;
        desc.BindFlags = platform::D3D11_BIND_RENDER_TARGET | platform::D3D11_BIND_SHADER_RESOURCE;
        // withBytes is true, so each buffer holds Width × Height × 4 bytes that CopyResource can
        // read.
        for (auto& buffer : m_buffers) buffer = std::make_shared<CFakeTexture>(desc, true);
    }

    uint32_t m_width, m_height;  // of the buffers the next resize makes
    std::shared_ptr<CFakeTexture> m_buffers[2];
    int m_presents = 0;
    std::vector<platform::RECT> m_dirtyRects;  // the last present's; none: the whole buffer
    // Front first; an empty queue means S_OK.
    std::deque<HRESULT> m_presentResults;  // one per Present, then S_OK
    HRESULT m_getBufferFailure = platform::S_OK;
    HRESULT m_resizeFailure = platform::S_OK;
};

// Back buffer of any size, at any feature level.
class CFakeGpuRenderer : public CGpuRenderer {
public:
    // The size goes both to the swap chain's buffers and to GetWidth and GetHeight. featureLevel
    // is only what this renderer reports.
    CFakeGpuRenderer(int width, int height, int featureLevel)
        : m_swapChain(std::make_shared<CFakeSwapChain>(width, height)), m_width(width), m_height(height),
          m_level(featureLevel) {}
    ~CFakeGpuRenderer() override { ReleaseDeviceObjects(); }  // while the device is still here
    int GetWidth() override { return m_width; }
    int GetHeight() override { return m_height; }
    std::shared_ptr<platform::ID3D11Device> GetDevice() override { return m_device; }
    int GetFeatureLevel() override { return m_level; }
    std::shared_ptr<platform::ID3D11DeviceContext> GetContext() override { return m_context; }
    // Initialize's own steps on the recording device and swap chain; true on failure.
    bool Start() { return InitializeWith(nullptr, m_device, m_context, m_swapChain); }

    // Public, so a test reaches the recording objects directly. Declared before m_swapChain, so
    // they are built first.
    const std::shared_ptr<CFakeDevice> m_device = std::make_shared<CFakeDevice>();
    const std::shared_ptr<CFakeContext> m_context = std::make_shared<CFakeContext>();
    const std::shared_ptr<CFakeSwapChain> m_swapChain;

private:
    int m_width, m_height, m_level;
};

// The texture behind a GPU surface, as the fake device made it.
inline platform::ID3D11Resource* TextureOf(ISurface& surface) {
    // Null for a surface that is not a CGpuSurface or has no unordered-access view; otherwise the
    // resource its view was made on.
    auto* gpu = dynamic_cast<CGpuSurface*>(&surface);
    return gpu && gpu->GetUnorderedAccessView() ? CFakeContext::Shown(gpu->GetUnorderedAccessView().get()) : nullptr;
}

}  // namespace velmora
