// The one interface through which the stage, the layers, the tags and the text
// system draw. Header-only: layers hold their renderer without linking the
// graphics library, where the implementations live.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "display/surface.h"
#include "platform/window_types.h"

namespace velmora {

class ILayer;

class IGraphicsRenderer {
public:
    virtual ~IGraphicsRenderer() = default;
    [[nodiscard]] virtual bool Initialize(platform::HWND window) = 0;  // true on failure
    virtual bool BeginScene() = 0;       // true asks the stage to lay out again
    virtual void Present() = 0;
    virtual void Clear() = 0;
    // A frame of the stage in the back buffer, the current target: it shows
    // the layers drawn until EndFrame over a cleared target. This renderer
    // clears the target and draws them all; one whose back buffer keeps its
    // picture may clear and draw again only where the frame differs from the
    // last, unless whole is set.
    virtual void BeginFrame(bool whole) { (void)whole, Clear(); }
    virtual bool EndFrame() { return false; }  // true when only a part of the back buffer was drawn
    // After EndFrame said true: the frame drawn whole into target, a render
    // target of the back buffer's size, from what the frame drew.
    virtual void DrawLastFrameWhole(ISurface& target) { (void)target; }
    // While on, a renderer whose layers keep resampled copies between frames
    // draws each from a copy made for that draw alone, and the kept copies
    // stay as they were: the checking mode of skipped frames so compares the
    // picture the kept copies show with the one new copies would.
    void SetDrawingFreshCopies(bool on) { m_drawingFreshCopies = on; }
    bool IsDrawingFreshCopies() const { return m_drawingFreshCopies; }
    virtual int GetWidth() = 0;          // back buffer
    virtual int GetHeight() = 0;
    virtual ISurface* GetRenderTarget() = 0;           // borrowed; null for the back buffer
    virtual void SetRenderTarget(ISurface* surface) = 0;  // null selects the back buffer
    virtual void CaptureBackBuffer(const std::shared_ptr<ISurface>& surface) = 0;  // the picture last presented
    // The picture drawn into a render target that this renderer made, as a
    // format-1 surface of the target's size. A renderer that draws in memory
    // has it in the target's own pixels.
    virtual void CaptureTarget(ISurface& target, const std::shared_ptr<ISurface>& surface) {
        if (!surface || surface->Create(target.GetWidth(), target.GetHeight(), kFormatOpaque, 0)) return;
        surface->MarkDirty();
        for (int y = 0; y < target.GetHeight(); ++y) {
            const uint8_t* from = target.GetRow(y);
            uint8_t* to = surface->GetRow(y);
            if (!from || !to) return;
            std::memcpy(to, from, static_cast<size_t>(target.GetWidth()) * 4);
        }
    }
    // 1 while a transition's back page is drawn off screen: the next layer drawn
    // replaces the target instead of blending into it.
    virtual int GetRenderState() = 0;
    virtual void SetRenderState(int state) = 0;
    virtual std::shared_ptr<ILayer> CreateLayer() = 0;     // bound to this renderer
    virtual std::shared_ptr<ISurface> CreateSurface() = 0; // empty, of this renderer's kind
    // The compiler's error text, empty on success.
    virtual std::string CompileShader(const std::string& name, const std::string& text) = 0;

private:
    bool m_drawingFreshCopies = false;
};

}  // namespace velmora
