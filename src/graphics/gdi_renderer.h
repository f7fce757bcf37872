// The software renderer: the whole layer tree is drawn on the processor into
// a back buffer that is at once a 32-bit opaque surface and a DIB section,
// and shown on the game window with BitBlt. Its layers are plain CLayers,
// which blend themselves into the current render target.
#pragma once
#include <memory>
#include <string>

#include "display/graphics_renderer.h"
#include "graphics/surface.h"
#include "platform/gdi.h"

namespace velmora {

class CGdiRenderer : public CSurface,
                     public IGraphicsRenderer,
                     public std::enable_shared_from_this<CGdiRenderer> {
public:
    CGdiRenderer();  // no back buffer until Initialize; made with make_shared
    ~CGdiRenderer() override;

    // The surface part: the back buffer.
    // Shows the part of the back buffer inside both rectangles at the same
    // place on the window; true when that part is empty.
    virtual bool PresentRect(const IntRect& a, const IntRect& b);
    virtual int PresentAll();  // the whole back buffer; BitBlt's result
    virtual platform::HBITMAP GetBitmap() { return m_bitmap; }

    // A back buffer of the window's client size (a minimised window is
    // restored first). True on failure: an empty client area, or a back
    // buffer that cannot be had; the renderer then has no back buffer.
    [[nodiscard]] bool Initialize(platform::HWND window) override;
    // A new back buffer of the client size when the window's size changed;
    // true on failure (an empty client area keeps the old buffer).
    [[nodiscard]] bool Resize();
    bool BeginScene() override { return false; }
    // Waits for the next vertical blank first, as a swap chain does, so that
    // frames are paced to the display even though nothing else sleeps; the
    // frame that answers input is shown at once, as on the swap chain.
    void Present() override {
        platform::DwmFlush();
        PresentAll();
    }
    // The current target, as on the GPU (this overrides the surface's Clear too).
    void Clear() override {
        if (!m_renderTarget) return CSurface::Clear();
        m_renderTarget->Clear();
    }
    int GetWidth() const override { return CSurface::GetWidth(); }
    int GetHeight() const override { return CSurface::GetHeight(); }
    int GetWidth() override { return CSurface::GetWidth(); }
    int GetHeight() override { return CSurface::GetHeight(); }
    ISurface* GetRenderTarget() override { return m_renderTarget ? m_renderTarget : this; }  // the back buffer by default
    void SetRenderTarget(ISurface* surface) override;                // null: the back buffer
    // Recreates the surface at the back buffer's size, format 1, and copies the back buffer into it.
    void CaptureBackBuffer(const std::shared_ptr<ISurface>& surface) override;
    int GetRenderState() override { return m_renderState; }
    void SetRenderState(int state) override { m_renderState = state; }
    std::shared_ptr<ILayer> CreateLayer() override;
    std::shared_ptr<ISurface> CreateSurface() override;  // an empty CSurface of format 2
    std::string CompileShader(const std::string& name, const std::string& text) override { return {}; }

private:
    void ReleaseBackBuffer();

    platform::HWND m_window = nullptr;
    platform::HDC m_windowDc = nullptr;
    platform::HDC m_memoryDc = nullptr;  // holds the bitmap for BitBlt
    platform::HBITMAP m_bitmap = nullptr;
    std::unique_ptr<platform::BITMAPINFO> m_header;
    ISurface* m_renderTarget = nullptr;  // null: the back buffer
    int m_renderState = 0;
};

}  // namespace velmora
