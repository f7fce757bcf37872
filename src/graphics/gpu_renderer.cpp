// The GPU renderer's device, swap chain, frame calls and shaders.
#include "graphics/gpu_renderer.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "graphics/emote_surface.h"
#include "graphics/gpu_failure.h"
#include "graphics/gpu_layer.h"
#include "graphics/gpu_surface.h"
#include "graphics/pixel_shader_table.h"
#include "platform/d3dcompiler.h"
#include "platform/message_box.h"
#include "platform/window_placement.h"

namespace velmora {

using namespace platform;

namespace {

// Positions arrive already in clip space from PlaceQuad, so they pass straight through with z 0
// and w 1. TEXCOORD0 (the target's copy) and TEXCOORD1 (the image) pass unchanged.
constexpr char kVertexShaderText[] = R"(struct SVertex {
    float2 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
    float2 texCoord1 : TEXCOORD1;
};
struct SVertexShaderResult {
    float4 position : SV_POSITION;
    float2 texCoord0 : TEXCOORD0;
    float2 texCoord1 : TEXCOORD1;
};
SVertexShaderResult main(SVertex input) {
    SVertexShaderResult output;
    output.position = float4(input.position.x, input.position.y, 0.0, 1.0);
    output.texCoord0 = input.texCoord0;
    output.texCoord1 = input.texCoord1;
    return output;
}
)";

// This matches SGpuVertex: three float2 values at byte offsets 0, 8 and 16, in one vertex buffer
// with a stride of 24 bytes.
const D3D11_INPUT_ELEMENT_DESC kInputElements[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R32G32_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

// Present and Resize treat only these two results as device loss. Any other failure is an ordinary
// one.
bool IsDeviceLost(HRESULT result) { return result == DXGI_ERROR_DEVICE_REMOVED || result == DXGI_ERROR_DEVICE_RESET; }

// A device call that failed as the renderer starts: the stage then draws
// with the software renderer.
bool ShowStartFailure(const char* call, HRESULT result) {
    // Its result becomes the failed step's result, which the start sequence passes upward.
    return ShowGpuFailure(call, result, "The game goes on with the software renderer.");
}

// Compiles the entry point main for the given profile. On failure the compiler's messages go to
// *error, and code is used only when the call succeeds.
HRESULT Compile(const std::string& text, const std::string& sourceName, const std::string& profile,
                std::shared_ptr<ID3DBlob>* code, std::string* error) {
    std::shared_ptr<ID3DBlob> errors;
    const HRESULT result =
        D3DCompile(text.data(), text.size(), sourceName.c_str(), nullptr, nullptr, "main", profile.c_str(), 0, 0, code, &errors);
    if (FAILED(result)) *error = CompilerErrorText(errors);
    return result;
}

}  // namespace

// Maps the device's feature level to the pixel shader model it supports, with 9_2 sharing the
// profile of 9_1. Any other level gives an empty string, which CreateShadersAndStates reports.
std::string PixelShaderProfile(int featureLevel) {
    switch (featureLevel) {
    case D3D_FEATURE_LEVEL_11_0: return "ps_5_0";
    case D3D_FEATURE_LEVEL_10_1: return "ps_4_1";
    case D3D_FEATURE_LEVEL_10_0: return "ps_4_0";
    case D3D_FEATURE_LEVEL_9_3: return "ps_4_0_level_9_3";
    case D3D_FEATURE_LEVEL_9_2:
    case D3D_FEATURE_LEVEL_9_1: return "ps_4_0_level_9_1";
    default: return {};
    }
}

// Replaces the first three characters: "ps_4_0_level_9_3" becomes "vs_4_0_level_9_3". A profile
// shorter than three characters gives an empty string.
std::string VertexShaderProfile(const std::string& pixelShaderProfile) {
    return pixelShaderProfile.size() < 3 ? std::string() : "vs_" + pixelShaderProfile.substr(3);
}

// The device objects go first. The callbacks are then dropped under the same lock that adding and
// removing take.
CGpuRenderer::~CGpuRenderer() {
    ReleaseDeviceObjects();
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_resetCallbacks.clear();
}

// Returns true on failure. The || stops at the first step that fails, and objects the earlier
// steps made stay until the next ReleaseDeviceObjects.
bool CGpuRenderer::Initialize(HWND window) {
    return Starting([&] {
        ReleaseDeviceObjects();
        m_window = window;
        return CreateDeviceAndSwapChain() || CreateBackBufferView(true) || CreateShadersAndStates();
    });
}

// Takes a device, context and swap chain made elsewhere, and builds only the view, shaders and
// states on them.
bool CGpuRenderer::InitializeWith(HWND window, std::shared_ptr<ID3D11Device> device,
                                  std::shared_ptr<ID3D11DeviceContext> context, std::shared_ptr<IDXGISwapChain> swapChain) {
    return Starting([&] {
        ReleaseDeviceObjects();
        m_window = window;
        // The feature level is read before the device pointer is moved away on the next line.
        m_featureLevel = device->GetFeatureLevel();
        m_device = std::move(device);
        m_context = std::move(context);
        m_swapChain = std::move(swapChain);
        return CreateBackBufferView(true) || CreateShadersAndStates();
    });
}

// An exception from any step is printed to stderr and counts as failure, so a start never throws
// out of here.
template <typename TSteps>
bool CGpuRenderer::Starting(TSteps steps) {
    try {
        return steps();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "velmora: the GPU renderer cannot start: there is not enough memory for its device or "
                             "shaders\n");
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "velmora: the GPU renderer cannot start: its device or shader compiler failed (%s)\n",
                     exception.what());
    }
    return true;
}

bool CGpuRenderer::CreateDeviceAndSwapChain() {
    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
                                        D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_1};
    // Starts at the lowest listed level. The call overwrites it with the first level, from 11_0
    // downwards, that the hardware accepts.
    D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_9_1;
    HRESULT result = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels,
                                       sizeof levels / sizeof levels[0], D3D11_SDK_VERSION, &m_device, &level, &m_context);
    if (FAILED(result)) {
        return ShowStartFailure("D3D11CreateDevice(NULL,D3D_DRIVER_TYPE_HARDWARE,NULL,creationFlags,featureLevels,"
                              "ARRAYSIZE(featureLevels),D3D11_SDK_VERSION,&device,&featureLevel,&context)",
                              result);
    }
    m_featureLevel = level;
    std::shared_ptr<IDXGIDevice1> dxgiDevice;
    std::shared_ptr<IDXGIAdapter> dxgiAdapter;
    std::shared_ptr<IDXGIFactory1> dxgiFactory;
    if (FAILED(result = m_device->As(&dxgiDevice))) return ShowStartFailure("device.As(&dxgiDevice)", result);
    // At most one frame may be queued ahead of the display.
    if (FAILED(result = dxgiDevice->SetMaximumFrameLatency(1))) {
        return ShowStartFailure("dxgiDevice->SetMaximumFrameLatency(1)", result);
    }
    if (FAILED(result = dxgiDevice->GetAdapter(&dxgiAdapter))) {
        return ShowStartFailure("dxgiDevice->GetAdapter(&dxgiAdapter)", result);
    }
    if (FAILED(result = dxgiAdapter->GetParent(&dxgiFactory))) {
        return ShowStartFailure("dxgiAdapter->GetParent(IID_PPV_ARGS(&dxgiFactory))", result);
    }

    RECT client;
    // A failing window query, or a client area that stays empty, fails the start without a
    // message.
    if (!GetClientRect(m_window, &client)) return true;
    if (client.right <= 0 || client.bottom <= 0) {
        if (!IsIconic(m_window)) return true;  // a hidden, empty window: no message
        // A minimised window has an empty client area. Restoring it gives the buffers a real size,
        // which is then read again.
        ShowWindow(m_window, SW_RESTORE);
        if (!GetClientRect(m_window, &client) || client.right <= 0 || client.bottom <= 0) return true;
    }
    DXGI_SWAP_CHAIN_DESC desc;
    desc.BufferDesc.Width = static_cast<uint32_t>(client.right);
    desc.BufferDesc.Height = static_cast<uint32_t>(client.bottom);
    desc.BufferDesc.RefreshRate = {60, 1};
    desc.BufferDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    // Two buffers with the sequential effect: CaptureBackBuffer reads buffer 1 as the image last
    // presented.
    desc.BufferCount = 2;
    desc.OutputWindow = m_window;
    desc.Windowed = true;
    desc.SwapEffect = DXGI_SWAP_EFFECT_SEQUENTIAL;
    if (FAILED(result = dxgiFactory->CreateSwapChain(m_device.get(), &desc, &m_swapChain))) {
        return ShowStartFailure("dxgiFactory->CreateSwapChain(device.Get(),&swapChainDesc,&swapChain)", result);
    }
    // Alt+Enter and full screen belong to the game window.
    if (FAILED(result = dxgiFactory->MakeWindowAssociation(m_window, DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_WINDOW_CHANGES))) {
        return ShowStartFailure(
            "dxgiFactory->MakeWindowAssociation(windowHandle,DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_WINDOW_CHANGES)", result);
    }
    return false;
}

// Buffer 0's view and description. Resize does not report its failures, and
// keeps no view it could not make.
bool CGpuRenderer::CreateBackBufferView(bool report) {
    std::shared_ptr<ID3D11Texture2D> backBuffer;
    HRESULT result = m_swapChain->GetBuffer(0, &backBuffer);
    if (FAILED(result) || !backBuffer) {
        return report ? ShowStartFailure("swapChain->GetBuffer(0,IID_PPV_ARGS(&backBuffer))", result) : true;
    }
    std::shared_ptr<ID3D11RenderTargetView> view;
    if (FAILED(result = m_device->CreateRenderTargetView(backBuffer.get(), nullptr, &view))) {
        return report ? ShowStartFailure("device->CreateRenderTargetView(backBuffer.Get(),NULL,&renderTargetView)", result)
                      : true;
    }
    // The view and the description are stored only once both calls have succeeded.
    m_backBufferView = std::move(view);
    // Its width and height become WholeTarget of the back buffer, and so the viewport and the
    // whole drawing area.
    backBuffer->GetDesc(&m_backBufferDesc);
    return false;
}

bool CGpuRenderer::CreateShadersAndStates() {
    // The profile is chosen once per device. CompileShader and GetPixelShader compile every layer
    // program with it.
    m_pixelShaderProfile = PixelShaderProfile(m_featureLevel);
    if (m_pixelShaderProfile.empty()) {
        MessageBox(m_window, "Unknown feature level.", "Error", MB_OK);
        return true;
    }
    std::shared_ptr<ID3DBlob> byteCode;
    std::string error;
    // The vertex shader's byte code also feeds CreateInputLayout, which checks the layout against
    // the shader's inputs.
    if (FAILED(Compile(kVertexShaderText, "vs", VertexShaderProfile(m_pixelShaderProfile), &byteCode, &error))) {
        MessageBox(m_window, error.c_str(), "Shader compilation error", MB_OK);
        return true;
    }
    HRESULT result = m_device->CreateVertexShader(byteCode->GetBufferPointer(), byteCode->GetBufferSize(), nullptr, &m_vertexShader);
    if (FAILED(result)) {
        return ShowStartFailure("device->CreateVertexShader(byteCode->GetBufferPointer(),byteCode->GetBufferSize(),NULL,"
                              "&vertexShaderObj)",
                              result);
    }
    result = m_device->CreateInputLayout(kInputElements, sizeof kInputElements / sizeof kInputElements[0],
                                         byteCode->GetBufferPointer(), byteCode->GetBufferSize(), &m_inputLayout);
    if (FAILED(result)) {
        return ShowStartFailure("device->CreateInputLayout (inputElementDesc,ARRAYSIZE(inputElementDesc),"
                              "byteCode->GetBufferPointer(),byteCode->GetBufferSize(),&inputLayout)",
                              result);
    }
    // One empty slot per table index. GetPixelShader compiles each program on its first request.
    m_pixelShaders.assign(kPixelShaderCount, nullptr);

    D3D11_SAMPLER_DESC sampler;
    sampler.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    // With clamped addressing, samples past an edge repeat the edge pixels instead of wrapping to
    // the opposite side.
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    sampler.MipLODBias = 0;
    sampler.MaxAnisotropy = 0;
    sampler.ComparisonFunc = D3D11_COMPARISON_NEVER;
    sampler.MinLOD = 0;
    sampler.MaxLOD = 3.402823466e+38f;
    if (FAILED(result = m_device->CreateSamplerState(&sampler, &m_sampler))) {
        return ShowStartFailure("device->CreateSamplerState(&samplerDesc,&sampler)", result);
    }
    D3D11_RASTERIZER_DESC rasterizer;
    rasterizer.FillMode = D3D11_FILL_SOLID;
    // There is no culling, because a world matrix that mirrors a quad reverses its winding and the
    // quad must still be drawn.
    rasterizer.CullMode = D3D11_CULL_NONE;
    rasterizer.FrontCounterClockwise = false;
    rasterizer.DepthClipEnable = true;
    if (FAILED(result = m_device->CreateRasterizerState(&rasterizer, &m_rasterizer))) {
        return ShowStartFailure("device->CreateRasterizerState(&rasterizerDesc,&rasterizer)", result);
    }
    rasterizer.ScissorEnable = true;  // the quads: clipped to the area a frame changes
    if (FAILED(result = m_device->CreateRasterizerState(&rasterizer, &m_scissorRasterizer))) {
        return ShowStartFailure("device->CreateRasterizerState(&rasterizerDesc,&scissorRasterizer)", result);
    }
    return false;
}

// Rebinding the current target also flushes held quads and resets the viewport. The fixed pipeline
// state is bound again, and the result is always false.
bool CGpuRenderer::BeginScene() {
    if (!m_context) return false;
    SetRenderTarget(m_renderTarget);
    m_context->VSSetShader(m_vertexShader.get());
    m_context->IASetInputLayout(m_inputLayout.get());
    ID3D11SamplerState* sampler = m_sampler.get();
    m_context->PSSetSamplers(0, 1, &sampler);
    m_context->RSSetState(m_rasterizer.get());
    return false;
}

void CGpuRenderer::ShowDeviceLost() {
    if (m_deviceLost) return;  // a lost device stays lost: once, not every frame
    m_deviceLost = true;
    MessageBox(m_window, "Device Lost!", "Error", MB_OK);
}

// An open frame is ended and held quads are flushed, then the swap chain presents at the next
// vertical blank. The area changed since the last present is passed as the one dirty rectangle,
// unless the whole is flagged. Both are reset afterwards, whatever the result.
void CGpuRenderer::Present() {
    if (!m_swapChain) return;
    if (m_framing) (void)EndFrame();
    FlushQuads();
    const RECT changed{m_unpresented.left, m_unpresented.top, m_unpresented.right, m_unpresented.bottom};
    const DXGI_PRESENT_PARAMETERS part{1, &changed};
    const HRESULT result = m_swapChain->Present1(1, 0, m_unpresentedWhole ? nullptr : &part);
    m_unpresented = {0, 0, 0, 0};
    m_unpresentedWhole = false;
    // After a loss the frames' lists are forgotten. Only a later successful present clears the
    // flag, so a new loss shows its message again.
    if (IsDeviceLost(result)) {
        ForgetFrames();
        ShowDeviceLost();
    } else if (SUCCEEDED(result)) {
        m_deviceLost = false;
    }
}

// While the back buffer is framing, a clear only restarts the frame's list. Any other target is
// prepared with BeforeWrite and then cleared.
void CGpuRenderer::Clear() {
    if (!m_context) return;
    m_heldQuads.clear();  // they would be cleared away
    if (!m_renderTarget && m_framing) {
        // The frame starts over. Quads it drew already (a texture they read
        // was to change) stay in the back buffer until the whole is cleared.
        m_frameQuads.clear();
        m_frameQuadsDrawn = 0;
        if (m_frameCleared) {
            m_wholeFrame = true;
            m_frameCleared = false;
        }
        return;
    }
    if (auto* surface = dynamic_cast<CGpuSurface*>(m_renderTarget)) surface->BeforeWrite();
    ID3D11RenderTargetView* view = TargetView(m_renderTarget);
    const float zero[4] = {0, 0, 0, 0};
    // All four channels become 0: transparent black.
    if (view) m_context->ClearRenderTargetView(view, zero);
    if (!m_renderTarget) DrawnOutsideFrame();
}

// The flush comes first, so held quads go to the old target. The viewport then takes the new
// target's size.
void CGpuRenderer::SetRenderTarget(ISurface* surface) {
    FlushQuads();
    m_renderTarget = surface;
    if (!m_context) return;
    if (auto* gpuSurface = dynamic_cast<CGpuSurface*>(surface)) gpuSurface->BeforeWrite();  // to be drawn into
    // A surface that is no render target binds nothing: draws go nowhere.
    std::shared_ptr<ID3D11RenderTargetView> view = m_backBufferView;
    if (surface) {
        auto* gpuSurface = dynamic_cast<CGpuSurface*>(surface);
        view = gpuSurface ? gpuSurface->GetRenderTargetView() : nullptr;
    }
    ID3D11RenderTargetView* views[] = {view.get()};
    m_context->OMSetRenderTargets(1, views, nullptr);
    const D3D11_VIEWPORT viewport{0, 0, static_cast<float>(GetTargetWidth()), static_cast<float>(GetTargetHeight()), 0, 1};
    m_context->RSSetViewports(1, &viewport);
}

// This is the texture width of a surface target, or the back buffer's width.
int CGpuRenderer::GetTargetWidth() { return WholeTarget(m_renderTarget).right; }

int CGpuRenderer::GetTargetHeight() { return WholeTarget(m_renderTarget).bottom; }

// Buffer 1 holds the image last presented; buffer 0 is being drawn.
void CGpuRenderer::CaptureBackBuffer(const std::shared_ptr<ISurface>& surface) {
    // Without a surface, a swap chain or buffer 1, nothing happens and the surface stays as it
    // was.
    std::shared_ptr<ID3D11Texture2D> presented;
    if (!surface || !m_swapChain || FAILED(m_swapChain->GetBuffer(1, &presented)) || !presented) return;
    ReadTexture(*presented, surface);
}

void CGpuRenderer::CaptureTarget(ISurface& target, const std::shared_ptr<ISurface>& surface) {
    // Held quads are drawn first, so the captured image contains them.
    FlushQuads();
    auto* gpuSurface = dynamic_cast<CGpuSurface*>(&target);
    if (surface && gpuSurface && gpuSurface->GetTexture()) ReadTexture(*gpuSurface->GetTexture(), surface);
}

// A 32-bit texture's pixels into a format-1 surface of its size; the surface
// is changed only once the pixels are in hand.
void CGpuRenderer::ReadTexture(ID3D11Texture2D& texture, const std::shared_ptr<ISurface>& surface) {
    // A render texture cannot be mapped by the CPU, so it is copied into a staging texture of the
    // same width, height and format, which can be read.
    if (!m_device) return;
    D3D11_TEXTURE2D_DESC desc;
    texture.GetDesc(&desc);
    desc.MipLevels = desc.ArraySize = 1;
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    std::shared_ptr<ID3D11Texture2D> staging;
    if (FAILED(m_device->CreateTexture2D(&desc, nullptr, &staging))) return;
    m_context->CopyResource(staging.get(), &texture);
    D3D11_MAPPED_SUBRESOURCE mapped;
    if (FAILED(m_context->Map(staging.get(), 0, D3D11_MAP_READ, 0, &mapped))) return;
    const int width = static_cast<int>(desc.Width), height = static_cast<int>(desc.Height);
    // The surface is reshaped only after Map has succeeded, and Create's false means success. Rows
    // are copied one by one because RowPitch may exceed width × 4: a width of 1000 copies 4000
    // bytes from each pitch-spaced row.
    if (!surface->Create(width, height, kFormatOpaque, 0)) {
        surface->MarkDirty();
        for (int y = 0; y < height; ++y) {
            std::memcpy(surface->GetRow(y), static_cast<const uint8_t*>(mapped.pData) + size_t(y) * mapped.RowPitch,
                        size_t(width) * 4);
        }
    }
    // Unmap runs whether or not the surface could be created.
    m_context->Unmap(staging.get(), 0);
}

// Each layer and surface holds the renderer through shared_from_this, so the renderer must itself
// be owned by a shared_ptr.
std::shared_ptr<ILayer> CGpuRenderer::CreateLayer() { return std::make_shared<CGpuLayer>(shared_from_this()); }

std::shared_ptr<ISurface> CGpuRenderer::CreateSurface() { return std::make_shared<CGpuSurface>(shared_from_this()); }

// Returns an empty string on success, otherwise the error text. A shader of the same name is
// replaced only when the new one is made.
std::string CGpuRenderer::CompileShader(const std::string& name, const std::string& text) {
    if (!m_device) return "The GPU renderer has no device.";
    std::shared_ptr<ID3DBlob> byteCode;
    std::string error;
    if (FAILED(Compile(text, name, m_pixelShaderProfile, &byteCode, &error))) return error;
    std::shared_ptr<ID3D11PixelShader> shader;
    const HRESULT result = m_device->CreatePixelShader(byteCode->GetBufferPointer(), byteCode->GetBufferSize(), nullptr, &shader);
    // never an empty text for a shader that does not exist
    if (FAILED(result)) return GpuFailureText("device->CreatePixelShader", result);
    m_namedShaders[name] = std::move(shader);
    return {};
}

// An unknown name gives null, and CGpuLayer::Draw then draws nothing for the layer.
std::shared_ptr<ID3D11PixelShader> CGpuRenderer::GetShader(const std::string& name) {
    const auto found = m_namedShaders.find(name);
    return found == m_namedShaders.end() ? nullptr : found->second;
}

// Each table program is compiled on its first request. A failure shows a message, returns null and
// leaves the slot empty, so the next request tries again.
std::shared_ptr<ID3D11PixelShader> CGpuRenderer::GetPixelShader(int index) {
    if (index < 0 || index >= static_cast<int>(m_pixelShaders.size())) return nullptr;
    if (m_pixelShaders[index]) return m_pixelShaders[index];
    std::shared_ptr<ID3DBlob> byteCode;
    std::string error;
    if (FAILED(Compile(PixelShaderText(index), "ps[" + std::to_string(index) + "]", m_pixelShaderProfile, &byteCode, &error))) {
        MessageBox(m_window, error.c_str(), "Shader compilation error", MB_OK);
        return nullptr;
    }
    const HRESULT result =
        m_device->CreatePixelShader(byteCode->GetBufferPointer(), byteCode->GetBufferSize(), nullptr, &m_pixelShaders[index]);
    if (FAILED(result)) {
        ShowGpuFailure("device->CreatePixelShader", result);
        m_pixelShaders[index].reset();
    }
    return m_pixelShaders[index];
}

void CGpuRenderer::ReleaseDeviceObjects() {
    // Every device object goes before the context and device themselves, which are released last.
    ReleaseEmoteDevice();  // it draws with this device: first to go
    ReleaseQuadObjects();
    ReleaseImageScalingObjects();
    m_rasterizer.reset();
    m_sampler.reset();
    m_namedShaders.clear();
    m_pixelShaders.clear();
    m_inputLayout.reset();
    m_vertexShader.reset();
    m_backBufferView.reset();
    m_swapChain.reset();
    m_context.reset();
    m_device.reset();
    m_renderTarget = nullptr;
    m_window = nullptr;
    m_renderState = 0;
    // A zero description makes WholeTarget of the back buffer empty, so quad drawing stops until a
    // new view is made.
    m_backBufferDesc = ZeroDesc();
    m_pixelShaderProfile.clear();
    m_deviceLost = false;
}

// DXGI resizes buffers only when nothing refers to them. ClearState unbinds the view and reset
// drops the renderer's own reference. Widths and heights of 0 take the window's client size, and
// the format is kept.
bool CGpuRenderer::Resize(HWND, int, bool) {
    if (!m_swapChain) return true;
    // The frames' lists describe the old buffer, whose contents the resize does not keep.
    ForgetFrames();
    m_context->ClearState();
    m_backBufferView.reset();
    const HRESULT result = m_swapChain->ResizeBuffers(2, 0, 0, DXGI_FORMAT_B8G8R8A8_UNORM, 0);
    if (IsDeviceLost(result)) {
        ShowDeviceLost();
        return true;
    }
    // True on failure. Resize failures are not shown.
    return FAILED(result) || CreateBackBufferView(false);
}

void CGpuRenderer::NotifyDeviceReset() {
    ForgetFrames();  // the textures they read are made again
    // The callbacks are copied under the lock and called outside it, so a callback may add or
    // remove owners without deadlock.
    std::map<const void*, ResetCallback> callbacks;
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        callbacks = m_resetCallbacks;
    }
    // Every owner hears false before any owner hears true. CGpuLayer acts only on true, marking a
    // render-target surface's content as changed.
    for (auto& entry : callbacks) entry.second(false);
    for (auto& entry : callbacks) entry.second(true);
}

// There is one callback per owner, and registering again replaces the old one. CGpuLayer registers
// with its this pointer.
void CGpuRenderer::AddDeviceResetCallback(const void* owner, ResetCallback callback) {
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_resetCallbacks[owner] = std::move(callback);
}

void CGpuRenderer::RemoveDeviceResetCallback(const void* owner) {
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_resetCallbacks.erase(owner);
}

}  // namespace velmora
