// The GPU renderer: a Direct3D 11-shaped device and swap chain on the game
// window, the vertex shader every layer draws with, the table of layer
// programs compiled on first use, the shaders scripts compile by name, the
// quads of the layers, held back and drawn in runs (gpu_quad_drawing.cpp),
// the stage's frames in a back buffer that keeps its picture
// (gpu_kept_frames.cpp), the image-scaling pass (gpu_image_scaling.cpp), and
// the device-reset callbacks of its surfaces and layers.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "display/graphics_renderer.h"
#include "graphics/gpu_quad.h"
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
    // window that is not minimised fails silently); an exception from the
    // device or the compiler (a library at a limit: memory, threads) is a
    // failure too, said on standard error.
    [[nodiscard]] bool Initialize(platform::HWND window) override;
    bool BeginScene() override;  // re-binds the target, shaders and states; false
    // Ends a frame still open, draws what is held back, and presents buffer 0,
    // telling the swap chain the part drawn since the last present; "Device
    // Lost!" once per loss.
    void Present() override;
    void Clear() override;       // the current target, to (0, 0, 0, 0)
    // A frame in the back buffer (the current target; any other is cleared):
    // its quads are held until EndFrame, then compared with the last frame's,
    // and only the area where they differ is cleared and drawn again, unless
    // whole is set or the back buffer holds no frame of its own (the first,
    // after a resize, a lost device or a draw outside a frame).
    void BeginFrame(bool whole) override;
    bool EndFrame() override;  // true when the frame was drawn in part
    void DrawLastFrameWhole(ISurface& target) override;
    int GetWidth() override { return static_cast<int>(m_backBufferDesc.Width); }
    int GetHeight() override { return static_cast<int>(m_backBufferDesc.Height); }
    ISurface* GetRenderTarget() override { return m_renderTarget; }
    // Draws what is held back for the last target first; the viewport follows the target's size.
    void SetRenderTarget(ISurface* surface) override;
    // The image last presented, as a format-1 surface of the back buffer's size.
    void CaptureBackBuffer(const std::shared_ptr<ISurface>& surface) override;
    void CaptureTarget(ISurface& target, const std::shared_ptr<ISurface>& surface) override;  // read back
    int GetRenderState() override { return m_renderState; }
    void SetRenderState(int state) override { m_renderState = state; }
    std::shared_ptr<ILayer> CreateLayer() override;      // a CGpuLayer
    std::shared_ptr<ISurface> CreateSurface() override;  // an empty CGpuSurface
    std::string CompileShader(const std::string& name, const std::string& text) override;

    virtual void ReleaseDeviceObjects();
    // Draws a quad into the current target: held back, with the quads after
    // it that share its state, until something else uses the device; in a
    // frame in the back buffer, until the frame's end.
    virtual void DrawQuad(SGpuQuad&& quad);
    // Draws a quad at once over a copy of the current target, a render-target
    // surface, which the quad's program reads as t0 (textures[0] is set here).
    virtual void DrawOverCopy(SGpuQuad&& quad);
    virtual void FlushQuads();  // draws the quads held for the current target
    // A surface's texture is about to be written: whatever reads it as it is
    // now is drawn first.
    virtual void BeforeWrite(const ISurface& surface);
    // The blend of a layer mode, made once; null when it cannot be made.
    virtual std::shared_ptr<platform::ID3D11BlendState> GetBlendState(int layerMode);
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
    // recording device): the back-buffer view, shaders and states. True on
    // failure, as for Initialize.
    [[nodiscard]] bool InitializeWith(platform::HWND window, std::shared_ptr<platform::ID3D11Device> device,
                                      std::shared_ptr<platform::ID3D11DeviceContext> context,
                                      std::shared_ptr<platform::IDXGISwapChain> swapChain);
    // The area of the back buffer that the frame ending now clears and draws
    // again: where its quads differ from those of the frame it holds.
    virtual platform::D3D11_RECT FrameChangedArea(const std::vector<SGpuQuad>& shown,
                                                  const std::vector<SGpuQuad>& frame) const {
        return ChangedArea(shown, frame);
    }

private:
    void ReadTexture(platform::ID3D11Texture2D& texture, const std::shared_ptr<ISurface>& surface);
    static platform::D3D11_TEXTURE2D_DESC ZeroDesc() {
        platform::D3D11_TEXTURE2D_DESC desc;
        desc.MipLevels = desc.ArraySize = 0;
        return desc;
    }
    template <typename TSteps>
    [[nodiscard]] bool Starting(TSteps steps);  // Initialize's steps, an exception among them a failure
    [[nodiscard]] bool CreateDeviceAndSwapChain();
    [[nodiscard]] bool CreateBackBufferView(bool report);
    [[nodiscard]] bool CreateShadersAndStates();
    void ShowDeviceLost();
    [[nodiscard]] bool CreateImageScalingObjects(const void* byteCode, size_t byteCodeSize);
    void ReleaseImageScalingObjects();
    [[nodiscard]] bool DispatchImageScaling(ISurface& output, ISurface& input, float sharpness);
    platform::ID3D11RenderTargetView* TargetView(ISurface* target);  // null: the back buffer
    platform::D3D11_RECT WholeTarget(ISurface* target);
    // Draws the quads that touch area (clipped to it) into the target: runs of equal state in one call each.
    void DrawQuadList(const SGpuQuad* quads, size_t count, ISurface* target, const platform::D3D11_RECT& area);
    void DrawRun(const SGpuQuadState& state, size_t first, size_t count);
    [[nodiscard]] bool MakeQuadBuffers(size_t quads);  // true when they cannot be had
    void DrawFrameQuads(const platform::D3D11_RECT& area);  // this frame's not drawn yet, after clearing the area once
    void ForgetFrames();  // the back buffer holds no frame to build on
    void DrawnOutsideFrame();  // the back buffer holds more than a frame's quads, and all of it is to be shown
    void ReleaseQuadObjects();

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
    // Quads (gpu_quad_drawing.cpp and gpu_kept_frames.cpp).
    std::vector<SGpuQuad> m_heldQuads;   // for the current target, drawn when anything else uses the device
    std::vector<SGpuQuad> m_frameQuads;  // this frame's in the back buffer, drawn at its end
    std::vector<SGpuQuad> m_shownQuads;  // the last frame's, whose picture the back buffer holds
    size_t m_frameQuadsDrawn = 0;        // of this frame's, drawn before its end (a texture they read was to change)
    bool m_framing = false;              // between BeginFrame and EndFrame
    bool m_wholeFrame = false;           // this frame is drawn whole
    bool m_frameCleared = false;         // this frame's area is cleared
    bool m_backBufferKept = false;       // the back buffer holds the shown quads' picture and nothing else
    platform::D3D11_RECT m_unpresented = {0, 0, 0, 0};  // the part of the back buffer drawn since the last present
    bool m_unpresentedWhole = true;                     // or the whole of it
    std::vector<const SGpuQuad*> m_quadsToDraw;  // those of one list that touch the area, kept to spare allocations
    std::vector<SGpuVertex> m_quadVertices;      // the vertex buffer's bytes
    std::vector<float> m_shaderConstantValues;   // the b1 buffer's
    std::shared_ptr<platform::ID3D11Buffer> m_quadVertexBuffer;
    std::shared_ptr<platform::ID3D11Buffer> m_quadIndexBuffer;
    std::shared_ptr<platform::ID3D11Buffer> m_quadConstantBuffer;
    std::shared_ptr<platform::ID3D11Buffer> m_shaderConstantBuffer;
    std::shared_ptr<platform::ID3D11BlendState> m_blendStates[5];  // by layer mode
    std::shared_ptr<platform::ID3D11RasterizerState> m_scissorRasterizer;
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
