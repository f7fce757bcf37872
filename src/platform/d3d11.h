// A Direct3D 11-shaped GPU device: the device, its immediate context, the
// resources, views, states and shaders the renderer makes, and the DXGI swap
// chain. Only the names, constants and fields the engine uses are declared;
// objects are held by shared pointers, which stand for counted references.
// The device belongs to the thread that created it: its Create calls may come
// from any thread, the immediate context and the swap chain only from that one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/hresult.h"
#include "platform/window_types.h"

namespace velmora::platform {

enum DXGI_FORMAT : uint32_t {
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_R32G32B32A32_FLOAT = 2,
    DXGI_FORMAT_R32G32B32_FLOAT = 6,
    DXGI_FORMAT_R32G32_FLOAT = 16,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_R32_FLOAT = 41,
    DXGI_FORMAT_R32_UINT = 42,
    DXGI_FORMAT_D24_UNORM_S8_UINT = 45,
    DXGI_FORMAT_R16_UINT = 57,
    DXGI_FORMAT_R8_UNORM = 61,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87,
};

enum D3D_FEATURE_LEVEL : uint32_t {
    D3D_FEATURE_LEVEL_9_1 = 0x9100,
    D3D_FEATURE_LEVEL_9_2 = 0x9200,
    D3D_FEATURE_LEVEL_9_3 = 0x9300,
    D3D_FEATURE_LEVEL_10_0 = 0xA000,
    D3D_FEATURE_LEVEL_10_1 = 0xA100,
    D3D_FEATURE_LEVEL_11_0 = 0xB000,
};

enum D3D_DRIVER_TYPE : uint32_t { D3D_DRIVER_TYPE_HARDWARE = 1 };
constexpr uint32_t D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20;
constexpr uint32_t D3D11_SDK_VERSION = 7;

enum D3D11_USAGE : uint32_t {
    D3D11_USAGE_DEFAULT = 0,
    D3D11_USAGE_IMMUTABLE = 1,
    D3D11_USAGE_DYNAMIC = 2,
    D3D11_USAGE_STAGING = 3,
};

enum D3D11_BIND_FLAG : uint32_t {
    D3D11_BIND_VERTEX_BUFFER = 0x1,
    D3D11_BIND_INDEX_BUFFER = 0x2,
    D3D11_BIND_CONSTANT_BUFFER = 0x4,
    D3D11_BIND_SHADER_RESOURCE = 0x8,
    D3D11_BIND_RENDER_TARGET = 0x20,
    D3D11_BIND_DEPTH_STENCIL = 0x40,
    D3D11_BIND_UNORDERED_ACCESS = 0x80,
};

enum D3D11_CPU_ACCESS_FLAG : uint32_t {
    D3D11_CPU_ACCESS_WRITE = 0x10000,
    D3D11_CPU_ACCESS_READ = 0x20000,
};

enum D3D11_MAP : uint32_t {
    D3D11_MAP_READ = 1,
    D3D11_MAP_WRITE_DISCARD = 4,
};

enum D3D11_FILTER : uint32_t {
    D3D11_FILTER_MIN_MAG_MIP_POINT = 0,
    D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT = 0x14,
    D3D11_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
};

enum D3D11_TEXTURE_ADDRESS_MODE : uint32_t {
    D3D11_TEXTURE_ADDRESS_WRAP = 1,
    D3D11_TEXTURE_ADDRESS_MIRROR = 2,
    D3D11_TEXTURE_ADDRESS_CLAMP = 3,
    D3D11_TEXTURE_ADDRESS_BORDER = 4,
};

enum D3D11_COMPARISON_FUNC : uint32_t {
    D3D11_COMPARISON_NEVER = 1,
    D3D11_COMPARISON_LESS = 2,
    D3D11_COMPARISON_EQUAL = 3,
    D3D11_COMPARISON_LESS_EQUAL = 4,
    D3D11_COMPARISON_GREATER = 5,
    D3D11_COMPARISON_NOT_EQUAL = 6,
    D3D11_COMPARISON_GREATER_EQUAL = 7,
    D3D11_COMPARISON_ALWAYS = 8,
};

enum D3D11_FILL_MODE : uint32_t { D3D11_FILL_WIREFRAME = 2, D3D11_FILL_SOLID = 3 };
enum D3D11_CULL_MODE : uint32_t { D3D11_CULL_NONE = 1, D3D11_CULL_FRONT = 2, D3D11_CULL_BACK = 3 };

enum D3D11_BLEND : uint32_t {
    D3D11_BLEND_ZERO = 1,
    D3D11_BLEND_ONE = 2,
    D3D11_BLEND_SRC_COLOR = 3,
    D3D11_BLEND_INV_SRC_COLOR = 4,
    D3D11_BLEND_SRC_ALPHA = 5,
    D3D11_BLEND_INV_SRC_ALPHA = 6,
    D3D11_BLEND_DEST_ALPHA = 7,
    D3D11_BLEND_INV_DEST_ALPHA = 8,
    D3D11_BLEND_DEST_COLOR = 9,
    D3D11_BLEND_INV_DEST_COLOR = 10,
};
enum D3D11_BLEND_OP : uint32_t {
    D3D11_BLEND_OP_ADD = 1,
    D3D11_BLEND_OP_SUBTRACT = 2,
    D3D11_BLEND_OP_REV_SUBTRACT = 3,
    D3D11_BLEND_OP_MIN = 4,
    D3D11_BLEND_OP_MAX = 5,
};
constexpr uint8_t D3D11_COLOR_WRITE_ENABLE_ALL = 0x0F;

enum D3D11_DEPTH_WRITE_MASK : uint32_t { D3D11_DEPTH_WRITE_MASK_ZERO = 0, D3D11_DEPTH_WRITE_MASK_ALL = 1 };
enum D3D11_STENCIL_OP : uint32_t {
    D3D11_STENCIL_OP_KEEP = 1,
    D3D11_STENCIL_OP_ZERO = 2,
    D3D11_STENCIL_OP_REPLACE = 3,
    D3D11_STENCIL_OP_INCR_SAT = 4,
    D3D11_STENCIL_OP_DECR_SAT = 5,
    D3D11_STENCIL_OP_INVERT = 6,
    D3D11_STENCIL_OP_INCR = 7,
    D3D11_STENCIL_OP_DECR = 8,
};
enum D3D11_CLEAR_FLAG : uint32_t { D3D11_CLEAR_DEPTH = 1, D3D11_CLEAR_STENCIL = 2 };

enum D3D11_PRIMITIVE_TOPOLOGY : uint32_t {
    D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
};
enum D3D11_INPUT_CLASSIFICATION : uint32_t { D3D11_INPUT_PER_VERTEX_DATA = 0 };

// View dimensions: Direct3D numbers each view kind on its own.
enum D3D11_SRV_DIMENSION : uint32_t { D3D11_SRV_DIMENSION_TEXTURE2D = 4 };
enum D3D11_RTV_DIMENSION : uint32_t { D3D11_RTV_DIMENSION_TEXTURE2D = 4 };
enum D3D11_UAV_DIMENSION : uint32_t { D3D11_UAV_DIMENSION_TEXTURE2D = 4 };
enum D3D11_DSV_DIMENSION : uint32_t { D3D11_DSV_DIMENSION_TEXTURE2D = 3 };

struct DXGI_SAMPLE_DESC { uint32_t Count = 1; uint32_t Quality = 0; };

struct D3D11_TEXTURE2D_DESC {
    uint32_t Width = 0, Height = 0, MipLevels = 1, ArraySize = 1;
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage = D3D11_USAGE_DEFAULT;
    uint32_t BindFlags = 0, CPUAccessFlags = 0, MiscFlags = 0;
};

struct D3D11_BUFFER_DESC {
    uint32_t ByteWidth = 0;
    D3D11_USAGE Usage = D3D11_USAGE_DEFAULT;
    uint32_t BindFlags = 0, CPUAccessFlags = 0, MiscFlags = 0, StructureByteStride = 0;
};

struct D3D11_SUBRESOURCE_DATA { const void* pSysMem = nullptr; uint32_t SysMemPitch = 0, SysMemSlicePitch = 0; };
struct D3D11_MAPPED_SUBRESOURCE { void* pData = nullptr; uint32_t RowPitch = 0, DepthPitch = 0; };

struct D3D11_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    D3D11_SRV_DIMENSION ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    struct { uint32_t MostDetailedMip = 0, MipLevels = 1; } Texture2D;
};
struct D3D11_RENDER_TARGET_VIEW_DESC {
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    D3D11_RTV_DIMENSION ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
    struct { uint32_t MipSlice = 0; } Texture2D;
};
struct D3D11_UNORDERED_ACCESS_VIEW_DESC {
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    D3D11_UAV_DIMENSION ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
    struct { uint32_t MipSlice = 0; } Texture2D;
};
struct D3D11_DEPTH_STENCIL_VIEW_DESC {
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    D3D11_DSV_DIMENSION ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
    uint32_t Flags = 0;
    struct { uint32_t MipSlice = 0; } Texture2D;
};

struct D3D11_SAMPLER_DESC {
    D3D11_FILTER Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    D3D11_TEXTURE_ADDRESS_MODE AddressU = D3D11_TEXTURE_ADDRESS_CLAMP;
    D3D11_TEXTURE_ADDRESS_MODE AddressV = D3D11_TEXTURE_ADDRESS_CLAMP;
    D3D11_TEXTURE_ADDRESS_MODE AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    float MipLODBias = 0;
    uint32_t MaxAnisotropy = 1;
    D3D11_COMPARISON_FUNC ComparisonFunc = D3D11_COMPARISON_NEVER;
    float BorderColor[4] = {0, 0, 0, 0};
    float MinLOD = 0, MaxLOD = 3.402823466e+38f;
};

struct D3D11_RASTERIZER_DESC {
    D3D11_FILL_MODE FillMode = D3D11_FILL_SOLID;
    D3D11_CULL_MODE CullMode = D3D11_CULL_BACK;
    bool FrontCounterClockwise = false;
    int32_t DepthBias = 0;
    float DepthBiasClamp = 0, SlopeScaledDepthBias = 0;
    bool DepthClipEnable = true, ScissorEnable = false, MultisampleEnable = false, AntialiasedLineEnable = false;
};

struct D3D11_RENDER_TARGET_BLEND_DESC {
    bool BlendEnable = false;
    D3D11_BLEND SrcBlend = D3D11_BLEND_ONE, DestBlend = D3D11_BLEND_ZERO;
    D3D11_BLEND_OP BlendOp = D3D11_BLEND_OP_ADD;
    D3D11_BLEND SrcBlendAlpha = D3D11_BLEND_ONE, DestBlendAlpha = D3D11_BLEND_ZERO;
    D3D11_BLEND_OP BlendOpAlpha = D3D11_BLEND_OP_ADD;
    uint8_t RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
};
struct D3D11_BLEND_DESC {
    bool AlphaToCoverageEnable = false, IndependentBlendEnable = false;
    D3D11_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};

struct D3D11_DEPTH_STENCILOP_DESC {
    D3D11_STENCIL_OP StencilFailOp = D3D11_STENCIL_OP_KEEP, StencilDepthFailOp = D3D11_STENCIL_OP_KEEP;
    D3D11_STENCIL_OP StencilPassOp = D3D11_STENCIL_OP_KEEP;
    D3D11_COMPARISON_FUNC StencilFunc = D3D11_COMPARISON_ALWAYS;
};
struct D3D11_DEPTH_STENCIL_DESC {
    bool DepthEnable = true;
    D3D11_DEPTH_WRITE_MASK DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    D3D11_COMPARISON_FUNC DepthFunc = D3D11_COMPARISON_LESS;
    bool StencilEnable = false;
    uint8_t StencilReadMask = 0xFF, StencilWriteMask = 0xFF;
    D3D11_DEPTH_STENCILOP_DESC FrontFace, BackFace;
};

struct D3D11_INPUT_ELEMENT_DESC {
    const char* SemanticName;
    uint32_t SemanticIndex;
    DXGI_FORMAT Format;
    uint32_t InputSlot;
    uint32_t AlignedByteOffset;
    D3D11_INPUT_CLASSIFICATION InputSlotClass;
    uint32_t InstanceDataStepRate;
};

struct D3D11_VIEWPORT { float TopLeftX, TopLeftY, Width, Height, MinDepth, MaxDepth; };
struct D3D11_RECT { int32_t left, top, right, bottom; };

class ID3D11Resource {
public:
    virtual ~ID3D11Resource() = default;
};
class ID3D11Texture2D : public ID3D11Resource {
public:
    virtual void GetDesc(D3D11_TEXTURE2D_DESC* desc) const = 0;
};
class ID3D11Buffer : public ID3D11Resource {
public:
    virtual void GetDesc(D3D11_BUFFER_DESC* desc) const = 0;
};

// Views, states, layouts and shaders are opaque to their users.
class ID3D11ShaderResourceView { public: virtual ~ID3D11ShaderResourceView() = default; };
class ID3D11RenderTargetView { public: virtual ~ID3D11RenderTargetView() = default; };
class ID3D11UnorderedAccessView { public: virtual ~ID3D11UnorderedAccessView() = default; };
class ID3D11DepthStencilView { public: virtual ~ID3D11DepthStencilView() = default; };
class ID3D11SamplerState { public: virtual ~ID3D11SamplerState() = default; };
class ID3D11RasterizerState { public: virtual ~ID3D11RasterizerState() = default; };
class ID3D11BlendState { public: virtual ~ID3D11BlendState() = default; };
class ID3D11DepthStencilState { public: virtual ~ID3D11DepthStencilState() = default; };
class ID3D11InputLayout { public: virtual ~ID3D11InputLayout() = default; };
class ID3D11VertexShader { public: virtual ~ID3D11VertexShader() = default; };
class ID3D11PixelShader { public: virtual ~ID3D11PixelShader() = default; };
class ID3D11ComputeShader { public: virtual ~ID3D11ComputeShader() = default; };

class ID3D11DeviceContext;
class IDXGIDevice1;

// Shader byte code is what D3DCompile produced; class linkage is not offered.
class ID3D11Device {
public:
    virtual ~ID3D11Device() = default;
    [[nodiscard]] virtual HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                                  std::shared_ptr<ID3D11Texture2D>* texture) = 0;
    [[nodiscard]] virtual HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                               std::shared_ptr<ID3D11Buffer>* buffer) = 0;
    // A null description views the whole resource in its own format.
    [[nodiscard]] virtual HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                                           std::shared_ptr<ID3D11ShaderResourceView>* view) = 0;
    [[nodiscard]] virtual HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                                         std::shared_ptr<ID3D11RenderTargetView>* view) = 0;
    [[nodiscard]] virtual HRESULT CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                                            std::shared_ptr<ID3D11UnorderedAccessView>* view) = 0;
    [[nodiscard]] virtual HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                                         std::shared_ptr<ID3D11DepthStencilView>* view) = 0;
    [[nodiscard]] virtual HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, std::shared_ptr<ID3D11SamplerState>* state) = 0;
    [[nodiscard]] virtual HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc,
                                                        std::shared_ptr<ID3D11RasterizerState>* state) = 0;
    [[nodiscard]] virtual HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, std::shared_ptr<ID3D11BlendState>* state) = 0;
    [[nodiscard]] virtual HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc,
                                                          std::shared_ptr<ID3D11DepthStencilState>* state) = 0;
    [[nodiscard]] virtual HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, uint32_t count,
                                                    const void* vertexShaderCode, size_t codeSize,
                                                    std::shared_ptr<ID3D11InputLayout>* layout) = 0;
    [[nodiscard]] virtual HRESULT CreateVertexShader(const void* code, size_t size, std::nullptr_t classLinkage,
                                                     std::shared_ptr<ID3D11VertexShader>* shader) = 0;
    [[nodiscard]] virtual HRESULT CreatePixelShader(const void* code, size_t size, std::nullptr_t classLinkage,
                                                    std::shared_ptr<ID3D11PixelShader>* shader) = 0;
    [[nodiscard]] virtual HRESULT CreateComputeShader(const void* code, size_t size, std::nullptr_t classLinkage,
                                                      std::shared_ptr<ID3D11ComputeShader>* shader) = 0;
    virtual D3D_FEATURE_LEVEL GetFeatureLevel() const = 0;
    virtual void GetImmediateContext(std::shared_ptr<ID3D11DeviceContext>* context) = 0;
    // The DXGI side of the same device (what device.As(&dxgiDevice) gives).
    [[nodiscard]] virtual HRESULT As(std::shared_ptr<IDXGIDevice1>* dxgiDevice) = 0;
};

// Bound objects are kept alive by the context until they are unbound.
class ID3D11DeviceContext {
public:
    virtual ~ID3D11DeviceContext() = default;
    virtual void OMSetRenderTargets(uint32_t count, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView* depthView) = 0;
    virtual void OMSetBlendState(ID3D11BlendState* state, const float blendFactor[4], uint32_t sampleMask) = 0;
    virtual void OMSetDepthStencilState(ID3D11DepthStencilState* state, uint32_t stencilRef) = 0;
    virtual void RSSetViewports(uint32_t count, const D3D11_VIEWPORT* viewports) = 0;
    virtual void RSSetScissorRects(uint32_t count, const D3D11_RECT* rects) = 0;
    virtual void RSSetState(ID3D11RasterizerState* state) = 0;
    virtual void IASetInputLayout(ID3D11InputLayout* layout) = 0;
    virtual void IASetVertexBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer* const* buffers, const uint32_t* strides,
                                    const uint32_t* offsets) = 0;
    virtual void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, uint32_t offset) = 0;
    virtual void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) = 0;
    virtual void VSSetShader(ID3D11VertexShader* shader) = 0;
    virtual void PSSetShader(ID3D11PixelShader* shader) = 0;
    virtual void CSSetShader(ID3D11ComputeShader* shader) = 0;
    virtual void VSSetConstantBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer* const* buffers) = 0;
    virtual void PSSetConstantBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer* const* buffers) = 0;
    virtual void CSSetConstantBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer* const* buffers) = 0;
    virtual void PSSetShaderResources(uint32_t startSlot, uint32_t count, ID3D11ShaderResourceView* const* views) = 0;
    virtual void CSSetShaderResources(uint32_t startSlot, uint32_t count, ID3D11ShaderResourceView* const* views) = 0;
    virtual void PSSetSamplers(uint32_t startSlot, uint32_t count, ID3D11SamplerState* const* samplers) = 0;
    virtual void CSSetSamplers(uint32_t startSlot, uint32_t count, ID3D11SamplerState* const* samplers) = 0;
    virtual void CSSetUnorderedAccessViews(uint32_t startSlot, uint32_t count, ID3D11UnorderedAccessView* const* views,
                                           const uint32_t* initialCounts) = 0;
    virtual void ClearRenderTargetView(ID3D11RenderTargetView* view, const float color[4]) = 0;
    // The rectangles of the view only (Direct3D 11.1's ClearView), whatever the rasterizer's scissor.
    virtual void ClearView(ID3D11RenderTargetView* view, const float color[4], const D3D11_RECT* rects, uint32_t count) = 0;
    virtual void ClearDepthStencilView(ID3D11DepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil) = 0;
    virtual void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) = 0;
    virtual void Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) = 0;
    virtual void CopyResource(ID3D11Resource* destination, ID3D11Resource* source) = 0;
    // Whole-resource updates only: the box must be null and the subresource 0.
    virtual void UpdateSubresource(ID3D11Resource* destination, uint32_t subresource, const void* box, const void* data,
                                   uint32_t rowPitch, uint32_t depthPitch) = 0;
    [[nodiscard]] virtual HRESULT Map(ID3D11Resource* resource, uint32_t subresource, D3D11_MAP type, uint32_t flags,
                                      D3D11_MAPPED_SUBRESOURCE* mapped) = 0;
    virtual void Unmap(ID3D11Resource* resource, uint32_t subresource) = 0;
    virtual void ClearState() = 0;
    virtual void Flush() = 0;
};

// DXGI: the swap chain is two BGRA textures, buffer 0 drawn into and buffer 1
// holding the image last presented.
enum DXGI_MODE_SCANLINE_ORDER : uint32_t { DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED = 0 };
enum DXGI_MODE_SCALING : uint32_t { DXGI_MODE_SCALING_UNSPECIFIED = 0 };
enum DXGI_SWAP_EFFECT : uint32_t { DXGI_SWAP_EFFECT_DISCARD = 0, DXGI_SWAP_EFFECT_SEQUENTIAL = 1 };
constexpr uint32_t DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;
constexpr uint32_t DXGI_MWA_NO_WINDOW_CHANGES = 0x1;
constexpr uint32_t DXGI_MWA_NO_ALT_ENTER = 0x2;

struct DXGI_RATIONAL { uint32_t Numerator = 0, Denominator = 0; };
struct DXGI_MODE_DESC {
    uint32_t Width = 0, Height = 0;
    DXGI_RATIONAL RefreshRate;
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    DXGI_MODE_SCANLINE_ORDER ScanlineOrdering = DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED;
    DXGI_MODE_SCALING Scaling = DXGI_MODE_SCALING_UNSPECIFIED;
};
// A null OutputWindow makes an off-screen swap chain (headless runs and tests).
struct DXGI_SWAP_CHAIN_DESC {
    DXGI_MODE_DESC BufferDesc;
    DXGI_SAMPLE_DESC SampleDesc;
    uint32_t BufferUsage = 0, BufferCount = 0;
    HWND OutputWindow = nullptr;
    bool Windowed = true;
    DXGI_SWAP_EFFECT SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    uint32_t Flags = 0;
};

// The rectangles of buffer 0 that changed since the last present (DXGI
// 1.2's dirty rectangles): everywhere else buffer 0 holds what was presented.
struct DXGI_PRESENT_PARAMETERS {
    uint32_t DirtyRectsCount = 0;  // 0: the whole buffer changed
    const RECT* pDirtyRects = nullptr;
};

class IDXGISwapChain {
public:
    virtual ~IDXGISwapChain() = default;
    // Shows buffer 0 and keeps a copy in buffer 1. Sync interval 1 waits for
    // the display's vertical blank, or for the next 60 Hz tick where there is none.
    [[nodiscard]] virtual HRESULT Present(uint32_t syncInterval, uint32_t flags) = 0;
    // The same, told what changed (DXGI 1.2's Present1): only that is copied
    // on where the picture is kept. The window shows the whole buffer either way.
    [[nodiscard]] virtual HRESULT Present1(uint32_t syncInterval, uint32_t flags,
                                           const DXGI_PRESENT_PARAMETERS* parameters) = 0;
    [[nodiscard]] virtual HRESULT GetBuffer(uint32_t index, std::shared_ptr<ID3D11Texture2D>* buffer) = 0;
    // Width and height 0 take the window's drawable size.
    [[nodiscard]] virtual HRESULT ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, DXGI_FORMAT format,
                                                uint32_t flags) = 0;
};

class IDXGIFactory1 {
public:
    virtual ~IDXGIFactory1() = default;
    [[nodiscard]] virtual HRESULT CreateSwapChain(ID3D11Device* device, DXGI_SWAP_CHAIN_DESC* desc,
                                                  std::shared_ptr<IDXGISwapChain>* swapChain) = 0;
    // The game window handles Alt+Enter and size changes itself: nothing to do.
    [[nodiscard]] virtual HRESULT MakeWindowAssociation(HWND window, uint32_t flags) = 0;
};

class IDXGIAdapter {
public:
    virtual ~IDXGIAdapter() = default;
    [[nodiscard]] virtual HRESULT GetParent(std::shared_ptr<IDXGIFactory1>* factory) = 0;
};

class IDXGIDevice1 {
public:
    virtual ~IDXGIDevice1() = default;
    [[nodiscard]] virtual HRESULT SetMaximumFrameLatency(uint32_t frames) = 0;
    [[nodiscard]] virtual HRESULT GetAdapter(std::shared_ptr<IDXGIAdapter>* adapter) = 0;
};

// Why the last call of this thread that failed with result did, as a
// sentence for the player: the driver's own reason where it gave one (a
// device refused under the system's limits, no OpenGL 4.3), else what the
// code means. A reason is told once.
std::string DescribeFailure(HRESULT result);

// Fits the GPU driver's threads to the system's limits (a cap on threads, an
// address-space limit), unless the player's LP_NUM_THREADS sets them. The
// driver reads their number from the environment, which may change only
// while no other thread can read it: a program calls this first, before it
// starts any thread.
void FitGpuDriverToLimits();

// Creates the device on the calling thread: an OpenGL context on an SDL window
// when SDL's video is running, else a display-less one. Fails with
// DXGI_ERROR_UNSUPPORTED when the GPU lacks compute shaders and image
// load/store (or none of the asked feature levels is offered), or when the
// system's limits leave its driver too little (see FitGpuDriverToLimits).
[[nodiscard]] HRESULT D3D11CreateDevice(std::nullptr_t adapter, D3D_DRIVER_TYPE driverType, std::nullptr_t software,
                                        uint32_t flags, const D3D_FEATURE_LEVEL* featureLevels, uint32_t levelCount,
                                        uint32_t sdkVersion, std::shared_ptr<ID3D11Device>* device,
                                        D3D_FEATURE_LEVEL* featureLevel, std::shared_ptr<ID3D11DeviceContext>* context);

} // namespace velmora::platform
