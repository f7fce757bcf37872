// The checking mode of skipped frames: a frame that the render pass leaves
// undrawn must be one that would have shown the picture the window already
// shows. Here it is drawn all the same, into the back buffer without being
// presented, and the two pictures are compared.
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

// The frame is drawn as a drawn frame would be: its changes are taken, and
// so a difference is reported once, at the frame that should have shown it.
void CStage::CheckSkippedFrame() {
    if (!m_shown) m_shown = std::make_shared<CSurface>();
    if (!m_drawn) m_drawn = std::make_shared<CSurface>();
    if (!m_shownCaptured) {
        m_renderer->CaptureBackBuffer(m_shown);
        m_shownCaptured = true;
    }
    DrawFrame();
    m_renderer->CaptureFrame(m_drawn);
    if (SamePicture(*m_shown, *m_drawn)) return;
    if (m_skippedFrameReport) m_skippedFrameReport();
    PresentFrame();  // from here on the window shows what it should
}

}  // namespace velmora
