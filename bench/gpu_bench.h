// What the GPU benchmarks share: an offscreen window, a fence that waits
// until the GPU has done everything asked of it so far, and random images.
#pragma once
#include <cstdlib>
#include <memory>
#include <random>

#include "display/layer.h"
#include "graphics/gpu_renderer.h"
#include "graphics/surface.h"
#include "platform/window_manager.h"

namespace velmora {

// An offscreen window of the size asked for; null when there is none.
inline platform::HWND MakeBenchWindow(int width, int height) {
    using namespace platform;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("VELMORA_NO_MESSAGEBOX", "1", 1);
    WNDCLASS windowClass;
    windowClass.lpfnWndProc = [](HWND w, uint32_t m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); };
    windowClass.lpszClassName = "VelmoraGpuBench";
    RegisterClass(&windowClass);  // 0 after the first time
    return CreateWindowEx(0, "VelmoraGpuBench", "bench", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr);
}

// A pixel cleared after the work is read back, and the driver runs its work in order.
class CGpuFence {
public:
    explicit CGpuFence(CGpuRenderer& renderer) : m_context(renderer.GetContext()) {
        using namespace platform;
        D3D11_TEXTURE2D_DESC desc;
        desc.Width = desc.Height = 1;
        desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
        desc.BindFlags = D3D11_BIND_RENDER_TARGET;
        (void)renderer.GetDevice()->CreateTexture2D(&desc, nullptr, &m_pixel);
        (void)renderer.GetDevice()->CreateRenderTargetView(m_pixel.get(), nullptr, &m_view);
        desc.BindFlags = 0;
        desc.Usage = D3D11_USAGE_STAGING;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        (void)renderer.GetDevice()->CreateTexture2D(&desc, nullptr, &m_staging);
    }
    void Wait() {
        using namespace platform;
        const float colour[4] = {0, 0, 0, 0};
        m_context->ClearRenderTargetView(m_view.get(), colour);
        m_context->CopyResource(m_staging.get(), m_pixel.get());
        D3D11_MAPPED_SUBRESOURCE mapped;
        if (SUCCEEDED(m_context->Map(m_staging.get(), 0, D3D11_MAP_READ, 0, &mapped))) m_context->Unmap(m_staging.get(), 0);
    }

private:
    std::shared_ptr<platform::ID3D11DeviceContext> m_context;
    std::shared_ptr<platform::ID3D11Texture2D> m_pixel, m_staging;
    std::shared_ptr<platform::ID3D11RenderTargetView> m_view;
};

// A layer showing a width x height image whose every pixel has its own colour and alpha.
inline std::shared_ptr<ILayer> RandomImageLayer(IGraphicsRenderer& renderer, std::mt19937& random, int width, int height,
                                                int format) {
    std::shared_ptr<ISurface> image = renderer.CreateSurface();
    (void)image->Create(width, height, format, 0);
    image->MarkDirty();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image->GetRow(y));
        for (int x = 0; x < width; ++x) row[x] = random();
    }
    std::shared_ptr<ILayer> layer = renderer.CreateLayer();
    layer->SetSurface(image);
    return layer;
}

}  // namespace velmora
