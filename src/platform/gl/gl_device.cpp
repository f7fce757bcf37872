// Device creation and the Create calls: each checks what it is given and
// answers with a Direct3D result code.
#include "platform/gl/gl_device.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/gl/driver_room.h"
#include "platform/gl/failure_reason.h"
#include "platform/gl/gl_shader.h"
#include "platform/gl/gl_state.h"
#include "platform/gl/gl_swap_chain.h"
#include "platform/gl/gl_view.h"

namespace velmora::platform {
namespace {

// Limits checked by CreateInputLayout: at most 32 elements per layout, and input slots 0 to 15,
// the same count as the device context's vertex slots.
constexpr uint32_t kMaxInputElements = 32;
constexpr uint32_t kVertexSlots = 16;
// Used when D3D11CreateDevice is given no list. It runs highest first, so 11_0 is chosen.
const D3D_FEATURE_LEVEL kDefaultLevels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
                                            D3D_FEATURE_LEVEL_9_3, D3D_FEATURE_LEVEL_9_2, D3D_FEATURE_LEVEL_9_1};

// Views cover the one mip level of a 2D texture.
bool WholeTexture(const D3D11_SHADER_RESOURCE_VIEW_DESC& d) {
    // A MipLevels of ~0u means all levels from the most detailed one on, which covers the same
    // single level as 1.
    return d.ViewDimension == D3D11_SRV_DIMENSION_TEXTURE2D && d.Texture2D.MostDetailedMip == 0 &&
           (d.Texture2D.MipLevels == 1 || d.Texture2D.MipLevels == ~0u);
}
bool WholeTexture(const D3D11_RENDER_TARGET_VIEW_DESC& d) {
    return d.ViewDimension == D3D11_RTV_DIMENSION_TEXTURE2D && d.Texture2D.MipSlice == 0;
}
bool WholeTexture(const D3D11_UNORDERED_ACCESS_VIEW_DESC& d) {
    return d.ViewDimension == D3D11_UAV_DIMENSION_TEXTURE2D && d.Texture2D.MipSlice == 0;
}
bool WholeTexture(const D3D11_DEPTH_STENCIL_VIEW_DESC& d) {
    // Flags must be zero, so read-only depth or stencil views are refused.
    return d.ViewDimension == D3D11_DSV_DIMENSION_TEXTURE2D && d.Texture2D.MipSlice == 0 && d.Flags == 0;
}

// A view in the texture's own format of a texture made for that binding.
template <class View, class Desc, class Interface>
HRESULT MakeView(ID3D11Resource* resource, const Desc* desc, uint32_t bindFlag, std::shared_ptr<Interface>* view) {
    // A refused call leaves *view null. A null desc means a view of the whole texture in its own
    // format. When Hold gives no CGlTexture2D, or the texture lacks the binding flag, the call
    // fails; for example, a render target view of a texture made only with
    // D3D11_BIND_SHADER_RESOURCE returns E_INVALIDARG.
    if (!view) return E_INVALIDARG;
    view->reset();
    std::shared_ptr<CGlTexture2D> texture = Hold<CGlTexture2D>(resource);
    if (!texture || !(texture->Desc().BindFlags & bindFlag)) return E_INVALIDARG;
    // A view format of DXGI_FORMAT_UNKNOWN takes the texture's format. Any other format must equal
    // it exactly, so a view cannot reinterpret a texture as another format.
    if (desc && ((desc->Format != DXGI_FORMAT_UNKNOWN && desc->Format != texture->Desc().Format) || !WholeTexture(*desc))) {
        return E_INVALIDARG;
    }
    *view = std::make_shared<View>(std::move(texture));
    return S_OK;
}

// Shared by the rasterizer, blend and depth-stencil creators. The check function decides the
// result code, and the state object is made only on success, so a refused description leaves
// *state null.
template <class Impl, class Desc, class Interface>
HRESULT MakeState(const Desc* desc, HRESULT (*check)(const Desc&), std::shared_ptr<Interface>* state) {
    if (!state || !desc) return E_INVALIDARG;
    state->reset();
    const HRESULT result = check(*desc);
    if (SUCCEEDED(result)) *state = std::make_shared<Impl>(*desc);
    return result;
}

// *shader takes whatever CGlShader::Create left in made, which starts null, and Create's result
// code is passed through unchanged.
template <class Interface>
HRESULT MakeShader(const std::shared_ptr<CGlContext>& gl, const void* code, size_t size, ShaderStage stage,
                   std::shared_ptr<Interface>* shader) {
    if (!shader) return E_INVALIDARG;
    std::shared_ptr<CGlShader> made;
    const HRESULT result = CGlShader::Create(gl, code, size, stage, &made);
    *shader = std::move(made);
    return result;
}

// Layout semantics are stored upper-cased before they are compared with the shader's inputs, so
// "position" and "POSITION" name the same element.
std::string UpperCase(const char* text) {
    std::string s = text;
    // The cast to unsigned char keeps std::toupper defined for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Walks the indexed extension list, as core profiles offer no single GL_EXTENSIONS string. It
// needs a current context, which D3D11CreateDevice has just made.
bool HasExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (extension && std::strcmp(extension, name) == 0) return true;
    }
    return false;
}

// Feature level 11_0 needs compute shaders and image load/store (GL 4.3);
// Direct3D's conventions need glClipControl.
bool OffersLevel11(std::string* missing) {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // For example, 4.6 becomes 46 and passes both checks, 4.4 becomes 44 and needs
    // GL_ARB_clip_control, and 4.2 becomes 42 and is refused.
    const int version = major * 10 + minor;
    if (version < 43) {
        *missing = "OpenGL " + std::to_string(major) + "." + std::to_string(minor) + " has no compute shaders";
        return false;
    }
    // glClipControl is core from 4.5, so 4.3 and 4.4 need the ARB extension.
    if (version < 45 && !HasExtension("GL_ARB_clip_control")) {
        *missing = "no glClipControl";
        return false;
    }
    return true;
}

} // namespace

// The immediate context is built here. Its constructor calls Use and creates GL objects, so the
// device must be made on the thread that created the context, as D3D11CreateDevice does.
CGlDevice::CGlDevice(std::shared_ptr<CGlContext> gl, D3D_FEATURE_LEVEL featureLevel)
    : m_gl(std::move(gl)), m_featureLevel(featureLevel), m_immediate(std::make_shared<CGlDeviceContext>(m_gl)) {}

HRESULT CGlDevice::CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                   std::shared_ptr<ID3D11Texture2D>* texture) {
    // A null desc or output pointer is refused before *texture is touched. Otherwise *texture is
    // assigned from made whatever the result.
    if (!desc || !texture) return E_INVALIDARG;
    std::shared_ptr<CGlTexture2D> made;
    const HRESULT result = CGlTexture2D::Create(m_gl, *desc, initialData, &made);
    *texture = std::move(made);
    return result;
}

HRESULT CGlDevice::CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                std::shared_ptr<ID3D11Buffer>* buffer) {
    // Same pattern as CreateTexture2D: the buffer's checks and result code come from
    // CGlBuffer::Create.
    if (!desc || !buffer) return E_INVALIDARG;
    std::shared_ptr<CGlBuffer> made;
    const HRESULT result = CGlBuffer::Create(m_gl, *desc, initialData, &made);
    *buffer = std::move(made);
    return result;
}

HRESULT CGlDevice::CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                            std::shared_ptr<ID3D11ShaderResourceView>* view) {
    return MakeView<CGlShaderResourceView>(resource, desc, D3D11_BIND_SHADER_RESOURCE, view);
}

HRESULT CGlDevice::CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                          std::shared_ptr<ID3D11RenderTargetView>* view) {
    return MakeView<CGlRenderTargetView>(resource, desc, D3D11_BIND_RENDER_TARGET, view);
}

HRESULT CGlDevice::CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                             std::shared_ptr<ID3D11UnorderedAccessView>* view) {
    return MakeView<CGlUnorderedAccessView>(resource, desc, D3D11_BIND_UNORDERED_ACCESS, view);
}

HRESULT CGlDevice::CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                          std::shared_ptr<ID3D11DepthStencilView>* view) {
    return MakeView<CGlDepthStencilView>(resource, desc, D3D11_BIND_DEPTH_STENCIL, view);
}

HRESULT CGlDevice::CreateSamplerState(const D3D11_SAMPLER_DESC* desc, std::shared_ptr<ID3D11SamplerState>* state) {
    if (!state || !desc) return E_INVALIDARG;
    state->reset();
    const HRESULT result = CheckSamplerDesc(*desc);
    // Unlike the other states, samplers take the GL context, so they are built here rather than
    // through MakeState.
    if (SUCCEEDED(result)) *state = std::make_shared<CGlSamplerState>(m_gl, *desc);
    return result;
}

HRESULT CGlDevice::CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, std::shared_ptr<ID3D11RasterizerState>* state) {
    return MakeState<CGlRasterizerState>(desc, &CheckRasterizerDesc, state);
}

HRESULT CGlDevice::CreateBlendState(const D3D11_BLEND_DESC* desc, std::shared_ptr<ID3D11BlendState>* state) {
    return MakeState<CGlBlendState>(desc, &CheckBlendDesc, state);
}

HRESULT CGlDevice::CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc,
                                           std::shared_ptr<ID3D11DepthStencilState>* state) {
    return MakeState<CGlDepthStencilState>(desc, &CheckDepthStencilDesc, state);
}

// Every input of the vertex shader must be fed by an element of the layout.
HRESULT CGlDevice::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, uint32_t count, const void* vertexShaderCode,
                                     size_t codeSize, std::shared_ptr<ID3D11InputLayout>* layout) {
    // count must be 1 to 32, with non-null pointers. The shader code is parsed only to learn its
    // inputs, and a failed parse or a non-vertex stage is refused.
    if (!layout || !elements || count == 0 || count > kMaxInputElements) return E_INVALIDARG;
    layout->reset();
    CShaderCode code;
    if (code.Parse(vertexShaderCode, codeSize) || code.stage != ShaderStage::Vertex) return E_INVALIDARG;
    auto made = std::make_shared<CGlInputLayout>();
    for (uint32_t i = 0; i < count; ++i) {
        const D3D11_INPUT_ELEMENT_DESC& e = elements[i];
        const SGlFormat* format = FindGlFormat(e.Format);
        // Each element needs a semantic name, a format usable as vertex data (nonzero vertexSize),
        // a slot below 16 and per-vertex stepping, so per-instance data is refused.
        if (!e.SemanticName || !format || !format->vertexSize || e.InputSlot >= kVertexSlots ||
            e.InputSlotClass != D3D11_INPUT_PER_VERTEX_DATA) {
            return E_INVALIDARG;
        }
        // Elements are kept in the caller's order with duplicates. At draw time, BindVertexInput
        // takes the first match whose slot has a buffer bound.
        made->m_elements.push_back({UpperCase(e.SemanticName), e.SemanticIndex, e.InputSlot, e.AlignedByteOffset, e.Format});
    }
    // Every shader input must be matched by semantic name and index, while elements the shader
    // does not read are allowed. For example, a shader reading TEXCOORD1 with a layout of only
    // TEXCOORD0 gets E_INVALIDARG.
    for (const CShaderCode::SInput& input : code.inputs) {
        bool fed = false;
        for (const CGlInputLayout::SElement& e : made->m_elements) fed |= e.semantic == input.semantic && e.index == input.index;
        if (!fed) return E_INVALIDARG;
    }
    *layout = std::move(made);
    return S_OK;
}

HRESULT CGlDevice::CreateVertexShader(const void* code, size_t size, std::nullptr_t,
                                      std::shared_ptr<ID3D11VertexShader>* shader) {
    return MakeShader(m_gl, code, size, ShaderStage::Vertex, shader);
}

HRESULT CGlDevice::CreatePixelShader(const void* code, size_t size, std::nullptr_t,
                                     std::shared_ptr<ID3D11PixelShader>* shader) {
    return MakeShader(m_gl, code, size, ShaderStage::Pixel, shader);
}

HRESULT CGlDevice::CreateComputeShader(const void* code, size_t size, std::nullptr_t,
                                       std::shared_ptr<ID3D11ComputeShader>* shader) {
    return MakeShader(m_gl, code, size, ShaderStage::Compute, shader);
}

HRESULT CGlDevice::As(std::shared_ptr<IDXGIDevice1>* dxgiDevice) {
    if (!dxgiDevice) return E_INVALIDARG;
    *dxgiDevice = std::shared_ptr<IDXGIDevice1>(shared_from_this(), static_cast<IDXGIDevice1*>(this));
    return S_OK;
}

// GL queues no more than the driver wants; the swap chain paces the frames.
HRESULT CGlDevice::SetMaximumFrameLatency(uint32_t frames) { return frames <= 16 ? S_OK : E_INVALIDARG; }

HRESULT CGlDevice::GetAdapter(std::shared_ptr<IDXGIAdapter>* adapter) {
    if (!adapter) return E_INVALIDARG;
    *adapter = std::shared_ptr<IDXGIAdapter>(shared_from_this(), static_cast<IDXGIAdapter*>(this));
    return S_OK;
}

HRESULT CGlDevice::GetParent(std::shared_ptr<IDXGIFactory1>* factory) {
    if (!factory) return E_INVALIDARG;
    *factory = std::shared_ptr<IDXGIFactory1>(shared_from_this(), static_cast<IDXGIFactory1*>(this));
    return S_OK;
}

HRESULT CGlDevice::CreateSwapChain(ID3D11Device* device, DXGI_SWAP_CHAIN_DESC* desc,
                                   std::shared_ptr<IDXGISwapChain>* swapChain) {
    // The device passed must be this very object, because device and factory are the same object
    // here.
    if (!swapChain || !desc || device != static_cast<ID3D11Device*>(this)) return E_INVALIDARG;
    swapChain->reset();
    // Only single-sampled B8G8R8A8_UNORM back buffers are accepted; anything else is refused
    // before any window is touched.
    if (desc->BufferDesc.Format != DXGI_FORMAT_B8G8R8A8_UNORM || desc->SampleDesc.Count != 1) return E_INVALIDARG;
    std::shared_ptr<CGlSwapChain> made;
    const HRESULT result =
        CGlSwapChain::Create(m_gl, desc->OutputWindow, desc->BufferDesc.Width, desc->BufferDesc.Height, &made);
    *swapChain = std::move(made);
    return result;
}

// Accepts any window and flags and changes nothing.
HRESULT CGlDevice::MakeWindowAssociation(HWND, uint32_t) { return S_OK; }

namespace {

// No device, saying why on standard error and to the box that reports it.
HRESULT Unsupported(const std::string& why) {
    // Both reports carry the same text, and the result is always DXGI_ERROR_UNSUPPORTED.
    std::fprintf(stderr, "velmora gl: no Direct3D 11 device: %s\n", why.c_str());
    NoteFailureReason(DXGI_ERROR_UNSUPPORTED, why);
    return DXGI_ERROR_UNSUPPORTED;
}

}  // namespace

HRESULT D3D11CreateDevice(std::nullptr_t, D3D_DRIVER_TYPE driverType, std::nullptr_t, uint32_t,
                          const D3D_FEATURE_LEVEL* featureLevels, uint32_t levelCount, uint32_t sdkVersion,
                          std::shared_ptr<ID3D11Device>* device, D3D_FEATURE_LEVEL* featureLevel,
                          std::shared_ptr<ID3D11DeviceContext>* context) {
    // Outputs are cleared before any check, so every failure returns with them null. The reason
    // noted by an earlier failed call is forgotten as well.
    if (device) device->reset();
    if (context) context->reset();
    ForgetFailureReason();
    // Only a hardware driver with the matching SDK version is accepted. A nonzero count without a
    // list is refused, while no list with a count of 0 means the default list.
    if (driverType != D3D_DRIVER_TYPE_HARDWARE || sdkVersion != D3D11_SDK_VERSION || (!featureLevels && levelCount)) {
        return E_INVALIDARG;
    }
    if (!featureLevels) {
        featureLevels = kDefaultLevels;
        levelCount = sizeof kDefaultLevels / sizeof kDefaultLevels[0];
    }
    // the device offers 11_0 and so everything below it: the first asked for that fits
    const D3D_FEATURE_LEVEL* chosen = nullptr;
    // Takes the first entry at or below 11_0 in the caller's order. For example, {12_0, 10_1,
    // 11_0} chooses 10_1, since 12_0 is above 11_0 and the list is not sorted.
    for (uint32_t i = 0; i < levelCount && !chosen; ++i) {
        if (featureLevels[i] <= D3D_FEATURE_LEVEL_11_0) chosen = &featureLevels[i];
    }
    if (!chosen) return Unsupported("none of the feature levels asked for is offered (11_0 and those below are)");
    // The driver takes its threads and memory once, as its first context is made.
    static std::atomic<bool> driverStarted{false};
    std::string error;
    // FitDriverToLimits returns true on failure. It runs only until a context has once been made,
    // then is skipped for every later device.
    if (!driverStarted.load() && FitDriverToLimits(&error)) return Unsupported(error);
    std::shared_ptr<CGlContext> gl = CGlContext::Create(&error);
    // The flag is set only on success, so after a failed context the next call fits the driver
    // again.
    if (gl) driverStarted.store(true);
    // OffersLevel11 queries the context just made current. If it refuses, gl goes out of scope and
    // the context is destroyed.
    if (!gl || !OffersLevel11(&error)) return Unsupported(error);
    auto made = std::make_shared<CGlDevice>(gl, *chosen);
    // Each output is optional and is filled only when its pointer is given.
    if (featureLevel) *featureLevel = *chosen;
    if (context) made->GetImmediateContext(context);
    if (device) *device = std::move(made);
    return S_OK;
}

} // namespace velmora::platform
