// The letterbox: the logical screen fitted into the renderer's back buffer
// with one uniform scale, centred, with black (or pictured) bars on the two
// sides that are left over, or cut at the two sides that overflow.
#include <cmath>

#include "display/layer.h"
#include "display/graphics_renderer.h"
#include "stage/stage.h"
#include "graphics/surface.h"
#include "resources/input_query.h"
#include "shell/input_base.h"

namespace velmora {

namespace {

// The stage maps the pointer of the current input object, when it has one.
CInputBase* MappedInput() { return dynamic_cast<CInputBase*>(GetCurrentInput()); }

void SetMouseMapping(float scale, float offsetX, float offsetY) {
    if (CInputBase* input = MappedInput()) {
        input->SetMouseScale(scale);
        input->SetMouseOffset(offsetX, offsetY);
    }
}

}  // namespace

void CStage::UpdateLayout() {
    m_redrawWhole = true;  // everything may move, and the bars change
    const int rendererWidth = m_renderer->GetWidth(), rendererHeight = m_renderer->GetHeight();
    const float sx = static_cast<float>(rendererWidth) / static_cast<float>(m_logicalWidth);
    const float sy = static_cast<float>(rendererHeight) / static_cast<float>(m_logicalHeight);
    m_layoutMatrix = m_renderMatrix = CMatrix2D();
    m_scale = 1.0f;
    m_marginX = m_marginY = 0.0f;
    // Without a back buffer or a logical size there is nothing to fit: the
    // ratios would be infinite or not numbers.
    const bool nothingToFit = rendererWidth <= 0 || rendererHeight <= 0 || m_logicalWidth <= 0 || m_logicalHeight <= 0;
    if (nothingToFit || (sx == 1.0f && sy == 1.0f)) {
        for (const std::shared_ptr<ILayer>& side : m_sideLayers) side->SetVisible(false);
        SetMouseMapping(1.0f, 0.0f, 0.0f);
        return;
    }
    // Without side cut the smaller ratio wins and bars appear; with it the
    // larger wins and the screen overflows the window.
    const bool fitWidth = m_sideCut ? sx > sy : sy > sx;
    const bool fitHeight = m_sideCut ? sy > sx : sx > sy;
    float margin = 0.0f;
    float mouseScale = static_cast<float>(m_logicalHeight) / static_cast<float>(rendererHeight);
    m_scale = sy;
    if (fitWidth) {
        margin = (static_cast<float>(rendererHeight) - static_cast<float>(m_logicalHeight) * sx) * 0.5f;
        m_marginY = margin;
        m_layoutMatrix.Translate(0.0f, margin);
        mouseScale = static_cast<float>(m_logicalWidth) / static_cast<float>(rendererWidth);
        m_scale = sx;
    } else if (fitHeight) {
        margin = (static_cast<float>(rendererWidth) - static_cast<float>(m_logicalWidth) * sy) * 0.5f;
        m_marginX = margin;
        m_layoutMatrix.Translate(margin, 0.0f);
    }
    const bool bars = !m_sideCut && (fitWidth || fitHeight) && margin >= 0.5f;
    if (bars) FitBars(margin, fitWidth, rendererWidth, rendererHeight);
    m_layoutMatrix.Scale(m_scale, m_scale);
    m_renderMatrix = m_layoutMatrix;
    for (const std::shared_ptr<ILayer>& side : m_sideLayers) side->SetVisible(bars);
    SetMouseMapping(mouseScale, m_marginX, m_marginY);
    FitScalingOutput(margin, fitWidth, fitHeight);
}

// One bar of the margin rounded half up, black or tiled with the side
// picture; the second side layer stands at the far edge.
void CStage::FitBars(float margin, bool fitWidth, int rendererWidth, int rendererHeight) {
    const int thickness = static_cast<int>(std::floor(margin + 0.5f));
    if (m_sideSurface->Create(fitWidth ? rendererWidth : thickness, fitWidth ? thickness : rendererHeight,
                              kFormatOpaque, 0)) {
        return;
    }
    m_sideSurface->MarkDirty();
    m_sideSurface->Fill(0xFF000000u);
    if (m_sidePicture) {
        if (auto* side = dynamic_cast<CSurface*>(m_sideSurface.get())) side->FillTiled(*m_sidePicture);
    }
    m_sideLayers[1]->SetX(fitWidth ? 0.0f : static_cast<float>(rendererWidth - thickness));
    m_sideLayers[1]->SetY(fitWidth ? static_cast<float>(rendererHeight - thickness) : 0.0f);
    // The surface changed under the layers: both must build their copies again.
    for (const std::shared_ptr<ILayer>& side : m_sideLayers) side->AddChangeFlags(kChangeContent);
}

}  // namespace velmora
