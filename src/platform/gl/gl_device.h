// The device and its DXGI faces (device, adapter, factory are one object
// here): it makes every resource, view, state and shader, on any thread.
#pragma once

#include <memory>

#include "platform/d3d11.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_device_context.h"
#include "platform/gl/gl_object.h"

namespace velmora::platform {

// One object serves as ID3D11Device, IDXGIDevice1, IDXGIAdapter and IDXGIFactory1. As, GetAdapter
// and GetParent return aliased shared pointers to it, so it must be owned by a shared_ptr, as
// D3D11CreateDevice does with make_shared. Each Create method checks its input, returns a Direct3D
// result code and passes the shared GL context to what it makes.
class CGlDevice : public ID3D11Device, public IDXGIDevice1, public IDXGIAdapter, public IDXGIFactory1, public CGlObject {
public:
    // Must run on the GL context's owner thread, because it builds the immediate context, whose
    // constructor calls Use and creates GL objects.
    CGlDevice(std::shared_ptr<CGlContext> gl, D3D_FEATURE_LEVEL featureLevel);

    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                            std::shared_ptr<ID3D11Texture2D>* texture) override;
    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                         std::shared_ptr<ID3D11Buffer>* buffer) override;
    HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                     std::shared_ptr<ID3D11ShaderResourceView>* view) override;
    HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                   std::shared_ptr<ID3D11RenderTargetView>* view) override;
    HRESULT CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                      std::shared_ptr<ID3D11UnorderedAccessView>* view) override;
    HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                   std::shared_ptr<ID3D11DepthStencilView>* view) override;
    HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, std::shared_ptr<ID3D11SamplerState>* state) override;
    HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, std::shared_ptr<ID3D11RasterizerState>* state) override;
    HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, std::shared_ptr<ID3D11BlendState>* state) override;
    HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc,
                                    std::shared_ptr<ID3D11DepthStencilState>* state) override;
    HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, uint32_t count, const void* vertexShaderCode,
                              size_t codeSize, std::shared_ptr<ID3D11InputLayout>* layout) override;
    HRESULT CreateVertexShader(const void* code, size_t size, std::nullptr_t,
                               std::shared_ptr<ID3D11VertexShader>* shader) override;
    HRESULT CreatePixelShader(const void* code, size_t size, std::nullptr_t,
                              std::shared_ptr<ID3D11PixelShader>* shader) override;
    HRESULT CreateComputeShader(const void* code, size_t size, std::nullptr_t,
                                std::shared_ptr<ID3D11ComputeShader>* shader) override;
    // The level chosen from the caller's list at creation: at most 11_0, and not necessarily the
    // highest level offered.
    D3D_FEATURE_LEVEL GetFeatureLevel() const override { return m_featureLevel; }
    // Every call hands out the same immediate context, shared with the device.
    void GetImmediateContext(std::shared_ptr<ID3D11DeviceContext>* context) override { *context = m_immediate; }
    HRESULT As(std::shared_ptr<IDXGIDevice1>* dxgiDevice) override;

    HRESULT SetMaximumFrameLatency(uint32_t frames) override;
    HRESULT GetAdapter(std::shared_ptr<IDXGIAdapter>* adapter) override;
    HRESULT GetParent(std::shared_ptr<IDXGIFactory1>* factory) override;
    HRESULT CreateSwapChain(ID3D11Device* device, DXGI_SWAP_CHAIN_DESC* desc,
                            std::shared_ptr<IDXGISwapChain>* swapChain) override;
    HRESULT MakeWindowAssociation(HWND window, uint32_t flags) override;

private:
    // Also held by the immediate context and by the resources and shaders made here, so the GL
    // context outlives the device while any of them is held.
    std::shared_ptr<CGlContext> m_gl;
    D3D_FEATURE_LEVEL m_featureLevel;
    // Held as the concrete type; GetImmediateContext converts it to the interface.
    std::shared_ptr<CGlDeviceContext> m_immediate;
};

} // namespace velmora::platform
