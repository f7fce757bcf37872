// The checking mode of skipped frames: a frame that the render pass leaves
// undrawn must be one that would have shown the picture the window already
// shows, and a frame the renderer drew only where it changed must show what
// a whole one would. Here the frame is drawn whole, into a target of the
// mode's own, and the two pictures are compared; the window and the stage
// are left as they were.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "display/graphics_renderer.h"
#include "stage/stage.h"
#include "graphics/surface.h"

namespace velmora {

namespace {

// The colour of every pixel: opaque captures leave the fourth byte unsaid.
bool SamePicture(ISurface& a, ISurface& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    for (int y = 0; y < a.GetHeight(); ++y) {
        const uint8_t* rowA = a.GetRow(y);
        const uint8_t* rowB = b.GetRow(y);
        if (!rowA || !rowB) return rowA == rowB;
        for (int x = 0; x < a.GetWidth() * 4; x += 4) {
            if (std::memcmp(rowA + x, rowB + x, 3) != 0) return false;
        }
    }
    return true;
}

}  // namespace

bool CStage::IsSkippedFrameCheckAsked() {
    const char* value = std::getenv("VELMORA_CHECK_SKIPPED_FRAMES");
    return value && *value && std::strcmp(value, "0") != 0;
}

// Drawn as a drawn frame would be, but into the mode's own target: nothing
// is presented, and the next drawn frame finds the stage as it would have
// without the mode. A skipped frame changes no root (the roots and their
// change bits are those of the last drawn frame), so its drawing takes no
// change. Software layers draw from copies made afresh: a kept copy that
// shows what its layer no longer is (an earlier place's rounding, say) is
// found too. A container composed off screen is still drawn from its kept
// image, which its change bits keep.
void CStage::CheckSkippedFrame() {
    CheckShownPicture([this](ISurface& target) {
        m_renderer->SetDrawingFreshCopies(true);
        (void)DrawFrame(&target, true);
        m_renderer->SetDrawingFreshCopies(false);
    });
}

// The frame just drawn in part, drawn again whole from what it drew. Not from
// the scene: drawing that again would play a movie layer on.
void CStage::CheckFrameDrawnInPart() {
    CheckShownPicture([this](ISurface& target) { m_renderer->DrawLastFrameWhole(target); });
}

void CStage::CheckShownPicture(const std::function<void(ISurface& target)>& drawWhole) {
    if (!m_shown) m_shown = std::make_shared<CSurface>();
    if (!m_drawn) m_drawn = std::make_shared<CSurface>();
    if (!m_checkTarget) m_checkTarget = m_renderer->CreateSurface();
    if (!m_shownCaptured) {
        m_renderer->CaptureBackBuffer(m_shown);
        m_shownCaptured = true;
    }
    const int width = m_renderer->GetWidth(), height = m_renderer->GetHeight();
    if (!m_checkTarget || width <= 0 || height <= 0 ||
        m_checkTarget->Create(width, height, kFormatOpaque, kSurfaceRenderTarget)) {
        return;  // nothing to draw into: nothing is shown either
    }
    ISurface* const target = m_renderer->GetRenderTarget();
    drawWhole(*m_checkTarget);
    m_renderer->SetRenderTarget(target);
    m_renderer->CaptureTarget(*m_checkTarget, m_drawn);
    if (m_shownReported || SamePicture(*m_shown, *m_drawn)) return;
    m_shownReported = true;  // once for the picture shown, not at every frame it stays
    if (m_skippedFrameReport) m_skippedFrameReport();
}

}  // namespace velmora
