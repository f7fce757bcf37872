// A software renderer without a window: its back buffer is a plain 32-bit
// surface of any size, and it counts what the stage asks of it.
#pragma once
#include <memory>
#include <string>

#include "display/blit_rect.h"
#include "display/layer.h"
#include "display/pixel_routines.h"
#include "display/graphics_renderer.h"
#include "graphics/surface.h"

namespace velmora {

// The CSurface base is both the back buffer and the default render target. CreateLayer uses
// shared_from_this, so the renderer must already be owned by a shared_ptr when CreateLayer is
// called.
class CMemoryRenderer : public CSurface,
                        public IGraphicsRenderer,
                        public std::enable_shared_from_this<CMemoryRenderer> {
public:
    CMemoryRenderer(int width, int height) {
        // Create returns nonzero on failure. A zero or negative size, or a failed Create, leaves
        // the surface uncreated and uncleared.
        if (width > 0 && height > 0 && !CSurface::Create(width, height, kFormatOpaque, 0)) CSurface::Clear();
    }

    bool Initialize(platform::HWND) override { return false; }
    bool BeginScene() override { return false; }
    void Present() override { ++m_presents; }
    void Clear() override {  // the current target
        ++m_clears;
        // Calling CSurface::Clear here, not this override, keeps Clear from recursing. Every call
        // is counted, whatever the target.
        if (m_target == this) return CSurface::Clear();
        m_target->Clear();
    }
    int GetWidth() const override { return CSurface::GetWidth(); }
    int GetHeight() const override { return CSurface::GetHeight(); }
    int GetWidth() override { return CSurface::GetWidth(); }
    int GetHeight() override { return CSurface::GetHeight(); }
    ISurface* GetRenderTarget() override { return m_target; }
    // A null surface sets the target back to the back buffer, so m_target is never null, which
    // Clear relies on.
    void SetRenderTarget(ISurface* surface) override { m_target = surface ? surface : this; }
    void CaptureBackBuffer(const std::shared_ptr<ISurface>& surface) override {
        // A failed Create returns before any pixels are copied.
        if (surface->Create(CSurface::GetWidth(), CSurface::GetHeight(), kFormatOpaque, 0)) return;
        BlitRect all;
        all.width = CSurface::GetWidth();
        all.height = CSurface::GetHeight();
        all.valid = true;
        CopyPixels(*surface, *this, all);
    }
    int GetRenderState() override { return m_renderState; }
    void SetRenderState(int state) override { m_renderState = state; }
    std::shared_ptr<ILayer> CreateLayer() override { return std::make_shared<CLayer>(shared_from_this()); }
    std::shared_ptr<ISurface> CreateSurface() override { return std::make_shared<CSurface>(); }
    std::string CompileShader(const std::string&, const std::string&) override { return {}; }

    // Public counters that tests read before and after frames and subtract.
    int m_presents = 0;
    int m_clears = 0;

private:
    ISurface* m_target = this;
    int m_renderState = 0;
};

}  // namespace velmora
