// The stage's frames in the back buffer, which keeps its picture between
// frames (the swap chain only reads buffer 0): a frame's quads are held until
// its end and compared with the last frame's, and only the area where the
// two differ is cleared and drawn again, every quad clipped to it. Outside
// that area both frames put the same quads over each pixel in the same order
// on the same cleared start, so the picture equals a whole redraw.
#include "graphics/gpu_renderer.h"
#include "graphics/gpu_surface.h"

namespace velmora {

using namespace platform;

void CGpuRenderer::BeginFrame(bool whole) {
    if (m_renderTarget || !m_backBufferView) {
        Clear();  // not the back buffer: a frame of its own
        return;
    }
    m_heldQuads.clear();  // drawn into the back buffer before the frame, which starts from a cleared one
    m_framing = true;
    m_wholeFrame = whole || !m_backBufferKept;
    m_frameCleared = false;
    m_frameQuads.clear();
    m_frameQuadsDrawn = 0;
}

bool CGpuRenderer::EndFrame() {
    if (!m_framing) return false;
    m_framing = false;
    const D3D11_RECT whole = WholeTarget(nullptr);
    const D3D11_RECT area = m_wholeFrame ? whole : IntersectRects(FrameChangedArea(m_shownQuads, m_frameQuads), whole);
    if (!IsEmptyRect(area)) DrawFrameQuads(area);
    if (m_wholeFrame) {
        m_unpresentedWhole = true;
    } else {
        m_unpresented = UniteRects(m_unpresented, area);
    }
    m_shownQuads.swap(m_frameQuads);
    m_frameQuads.clear();
    m_backBufferKept = true;
    return !m_wholeFrame;
}

void CGpuRenderer::DrawLastFrameWhole(ISurface& target) {
    ISurface* const current = m_renderTarget;
    SetRenderTarget(&target);
    Clear();
    DrawQuadList(m_shownQuads.data(), m_shownQuads.size(), &target, WholeTarget(&target));
    SetRenderTarget(current);
}

// Whatever writes a surface's texture first draws the quads that read it as
// it was: those held for a target now, and those of the frame in the back
// buffer with the whole frame drawn so far, since the area the frame will
// change is not known before its end.
void CGpuRenderer::BeforeWrite(const ISurface& surface) {
    FlushQuads();
    if (!m_framing) return;
    for (size_t i = m_frameQuadsDrawn; i < m_frameQuads.size(); ++i) {
        if (!m_frameQuads[i].Reads(surface)) continue;
        m_wholeFrame = true;
        DrawFrameQuads(WholeTarget(nullptr));
        return;
    }
}

void CGpuRenderer::DrawFrameQuads(const D3D11_RECT& area) {
    if (!m_backBufferView) return;
    if (!m_frameCleared) {
        const float zero[4] = {0, 0, 0, 0};
        m_context->ClearView(m_backBufferView.get(), zero, &area, 1);
        m_frameCleared = true;
    }
    DrawQuadList(m_frameQuads.data() + m_frameQuadsDrawn, m_frameQuads.size() - m_frameQuadsDrawn, nullptr, area);
    m_frameQuadsDrawn = m_frameQuads.size();
}

void CGpuRenderer::ForgetFrames() {
    m_heldQuads.clear();
    m_frameQuads.clear();
    m_shownQuads.clear();
    m_framing = false;
    DrawnOutsideFrame();
}

void CGpuRenderer::DrawnOutsideFrame() {
    m_backBufferKept = false;
    m_unpresentedWhole = true;
}

}  // namespace velmora
