// The GPU renderer: a Direct3D 11-shaped device and swap chain on the game
// window, the vertex shader every layer draws with, the table of layer
// programs compiled on first use, the shaders scripts compile by name, the
// image-scaling pass (gpu_image_scaling.cpp), and the device-reset callbacks
// of its surfaces and layers.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "display/graphics_renderer.h"
#include "graphics/image_scaler.h"
#include "platform/d3d11.h"
#include "resources/geometry.h"

namespace velmora {

// The pixel-shader profile of a feature level; empty for a level we do not know.
std::string PixelShaderProfile(int featureLevel);
// "vs_" and the pixel-shader profile without its "ps_".
std::string VertexShaderProfile(const std::string& pixelShaderProfile);

class CGpuRenderer : public IGraphicsRenderer, public std::enable_shared_from_this<CGpuRenderer> {
public:
    using ResetCallback = std::function<void(bool restore)>;

    CGpuRenderer() = default;  // nothing until Initialize; made with make_shared
    ~CGpuRenderer() override;
    CGpuRenderer(const CGpuRenderer&) = delete;
    CGpuRenderer& operator=(const CGpuRenderer&) = delete;

    // Device, swap chain of the window's client size, vertex shader, states.
    // True on failure, shown in a message box (an empty client area of a
    // window that is not minimised fails silently).
    [[nodiscard]] bool Initialize(platform::HWND window) override;
    bool BeginScene() override;  // re-binds the target, shaders and states; false
    void Present() override;     // "Device Lost!" once per loss
    void Clear() override;       // the current target, to (0, 0, 0, 0)
    int GetWidth() override { return static_cast<int>(m_backBufferDesc.Width); }
    int GetHeight() override { return static_cast<int>(m_backBufferDesc.Height); }
    ISurface* GetRenderTarget() override { return m_renderTarget; }
    void SetRenderTarget(ISurface* surface) override;  // the viewport follows the target's size
    // The image last presented, as a format-1 surface of the back buffer's size.
    void CaptureBackBuffer(const std::shared_ptr<ISurface>& surface) override;
    void CaptureTarget(ISurface& target, const std::shared_ptr<ISurface>& surface) override;  // read back
    int GetRenderState() override { return m_renderState; }
    void SetRenderState(int state) override { m_renderState = state; }
    std::shared_ptr<ILayer> CreateLayer() override;      // a CGpuLayer
    std::shared_ptr<ISurface> CreateSurface() override;  // an empty CGpuSurface
    std::string CompileShader(const std::string& name, const std::string& text) override;

    virtual void ReleaseDeviceObjects();
    virtual int GetTargetWidth();   // the target's texture size, or the back buffer's
    virtual int GetTargetHeight();
    // Layer program 0..167, compiled on first use; null outside the table or
    // when it does not compile (its error is shown, and the next call tries again).
    virtual std::shared_ptr<platform::ID3D11PixelShader> GetPixelShader(int index);
    virtual std::shared_ptr<platform::ID3D11PixelShader> GetShader(const std::string& name);  // null if never compiled
    virtual std::shared_ptr<platform::ID3D11Device> GetDevice() { return m_device; }
    virtual int GetFeatureLevel() { return m_featureLevel; }
    virtual std::shared_ptr<platform::ID3D11DeviceContext> GetContext() { return m_context; }
    // Buffers of the window's new client size; the arguments are not used. True on failure.
    [[nodiscard]] virtual bool Resize(platform::HWND window, int, bool);
    virtual void NotifyDeviceReset();  // every callback with false, then every one with true
    // Safe from any thread: the loader thread makes surfaces.
    virtual void AddDeviceResetCallback(const void* owner, ResetCallback callback);
    virtual void RemoveDeviceResetCallback(const void* owner);
    // The image-scaling shader and its tables, sampler and constants, made
    // once; true on failure (shown in a box, except below feature level 11_0).
    [[nodiscard]] virtual bool SetupImageScaling();
    // Enlarges input into output (texture sizes), in steps of at most 2 whose
    // intermediate surfaces the chain keeps between frames; false when the
    // output was written. Never shrinks.
    virtual bool ApplyImageScaling(const std::shared_ptr<ISurface>& output, const std::shared_ptr<ISurface>& input,
                                   std::vector<std::shared_ptr<ISurface>>& chain, float sharpness);

protected:
    // Initialize on a device, context and swap chain made elsewhere (a
    // recording device): the back-buffer view, shaders and states. True on failure.
    [[nodiscard]] bool InitializeWith(platform::HWND window, std::shared_ptr<platform::ID3D11Device> device,
                                      std::shared_ptr<platform::ID3D11DeviceContext> context,
                                      std::shared_ptr<platform::IDXGISwapChain> swapChain);

private:
    void ReadTexture(platform::ID3D11Texture2D& texture, const std::shared_ptr<ISurface>& surface);
    static platform::D3D11_TEXTURE2D_DESC ZeroDesc() {
        platform::D3D11_TEXTURE2D_DESC desc;
        desc.MipLevels = desc.ArraySize = 0;
        return desc;
    }
    [[nodiscard]] bool CreateDeviceAndSwapChain();
    [[nodiscard]] bool CreateBackBufferView(bool report);
    [[nodiscard]] bool CreateShadersAndStates();
    void ShowDeviceLost();
    [[nodiscard]] bool CreateImageScalingObjects(const void* byteCode, size_t byteCodeSize);
    void ReleaseImageScalingObjects();
    [[nodiscard]] bool DispatchImageScaling(ISurface& output, ISurface& input, float sharpness);

    ISurface* m_renderTarget = nullptr;  // borrowed; null: the back buffer
    platform::HWND m_window = nullptr;
    std::shared_ptr<platform::ID3D11Device> m_device;
    int m_featureLevel = 0;
    std::shared_ptr<platform::ID3D11DeviceContext> m_context;
    std::shared_ptr<platform::IDXGISwapChain> m_swapChain;
    std::shared_ptr<platform::ID3D11RenderTargetView> m_backBufferView;
    platform::D3D11_TEXTURE2D_DESC m_backBufferDesc = ZeroDesc();  // of buffer 0; zero until Initialize
    std::string m_pixelShaderProfile;
    std::shared_ptr<platform::ID3D11VertexShader> m_vertexShader;
    std::shared_ptr<platform::ID3D11InputLayout> m_inputLayout;
    std::vector<std::shared_ptr<platform::ID3D11PixelShader>> m_pixelShaders;
    std::map<std::string, std::shared_ptr<platform::ID3D11PixelShader>> m_namedShaders;
    std::shared_ptr<platform::ID3D11SamplerState> m_sampler;
    std::shared_ptr<platform::ID3D11RasterizerState> m_rasterizer;
    // Image scaling (gpu_image_scaling.cpp).
    FloatSize m_nisBlockSize;
    std::shared_ptr<platform::ID3D11ComputeShader> m_nisShader;
    std::shared_ptr<platform::ID3D11Texture2D> m_nisScalerCoefficientsTexture;
    std::shared_ptr<platform::ID3D11ShaderResourceView> m_nisScalerCoefficientsView;
    std::shared_ptr<platform::ID3D11Texture2D> m_nisUsmCoefficientsTexture;
    std::shared_ptr<platform::ID3D11ShaderResourceView> m_nisUsmCoefficientsView;
    std::shared_ptr<platform::ID3D11SamplerState> m_nisSampler;
    SImageScalerConfig m_nisConfig = {};
    std::shared_ptr<platform::ID3D11Buffer> m_nisConstantBuffer;
    int m_renderState = 0;
    bool m_deviceLost = false;  // reported; the next success clears it
    std::mutex m_callbackMutex;
    std::map<const void*, ResetCallback> m_resetCallbacks;
};

}  // namespace velmora
