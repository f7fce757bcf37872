// The stage's frame passes over its roots, in drawing order: the root layer,
// the transition layer while a transition runs, the widgets, the free
// message-layer sets, the avoid layer, the enlarged scene while image scaling
// runs, the two letterbox bars and the overlays (the engine's own controls,
// in window pixels). Also the end of a transition and the scaled screen capture.
#include <algorithm>

#include "display/animation_layer.h"
#include "display/graphics_renderer.h"
#include "graphics/gpu_renderer.h"
#include "graphics/scale_bilinear.h"
#include "stage/stage.h"
#include "graphics/surface.h"
#include "graphics/velmora_layer.h"
#include "graphics/video.h"
#include "resources/clock.h"
#include "text/text_layer.h"

namespace velmora {

void CStage::Update() {
    if (m_transitionMode != kNoTransition) return;  // the scene stands still under a transition
    // This pass takes a move into account and leaves no bit of it for the
    // frame's test, but the moved layer must still be drawn again.
    m_changedBeforeUpdate = m_changedBeforeUpdate || SceneChanged();
    m_rootLayer->Update(m_layoutMatrix, 1.0f);
    m_rootLayer->ClearChangeFlags();
    for (const auto& widget : m_widgets) {
        widget.second->Update(m_layoutMatrix, 1.0f);
        widget.second->ClearChangeFlags();
    }
    for (const auto& set : m_textLayerSets) {
        if (set.second.attached) continue;  // the root layer's tree updates it
        set.second.textLayer->Update(m_layoutMatrix, 1.0f);
        set.second.textLayer->ClearChangeFlags();
    }
    for (const auto& overlay : m_overlays) {
        overlay.second->Update(m_identityMatrix, 1.0f);
        overlay.second->ClearChangeFlags();
    }
}

// Every root the next frame draws, in drawing order.
void CStage::CollectRoots(std::vector<IDisplayObject*>& roots) {
    roots.clear();
    roots.push_back(m_rootLayer.get());
    if (m_transitionMode != kNoTransition) roots.push_back(m_transitionLayer.get());
    for (const auto& widget : m_widgets) roots.push_back(widget.second.get());
    for (const auto& set : m_textLayerSets) {
        if (!set.second.attached) roots.push_back(set.second.textLayer.get());
    }
    if (m_avoidLayer) roots.push_back(m_avoidLayer.get());
    if (IsScaling()) roots.push_back(m_scalingOutputLayer.get());
    for (const std::shared_ptr<ILayer>& side : m_sideLayers) roots.push_back(side.get());
    for (const auto& overlay : m_overlays) roots.push_back(overlay.second.get());
}

// The one test of whether the scene changed since the last drawn frame:
// another set of roots (a widget, a message layer or a control added or
// taken away, a transition begun or ended), or a root that reports a change
// of what it shows. A change made by any other road, which moves no root and
// no change bit, is what the checking mode of skipped frames finds.
bool CStage::SceneChanged() {
    if (m_transitionMode != kNoTransition) return true;
    CollectRoots(m_roots);
    if (m_roots != m_drawnRoots) return true;
    for (IDisplayObject* root : m_roots) {
        if (root->GetChangeFlags() != 0) return true;
    }
    return false;
}

// Beside the scene's changes: those the update pass took into account, and
// a redraw asked for since the last drawn frame.
bool CStage::MustDraw() { return m_redraw || m_redrawWhole || m_changedBeforeUpdate || SceneChanged(); }

void CStage::Render() {
    // The movie owns the window while it is open, and the first frame after
    // it draws everything again, also when no frame was drawn while it played.
    if (m_video->TakeWindowPainted() || m_video->IsOpen()) m_redrawWhole = true;
    if (m_video->IsOpen()) return;
    // The test and the drawing see every animation at the same instant.
    const CAnimationClockHold clock(GetTickMilliseconds());
    // A frame that would show what the last drawn one shows is neither drawn
    // nor presented, whatever the power saving: the window keeps the picture.
    if (m_powerSaving != kDrawOnce && !MustDraw()) {
        if (m_checkSkippedFrames) CheckSkippedFrame();
        return;
    }
    // A transition changes the whole screen at every frame.
    const bool whole = m_redrawWhole || m_transitionMode != kNoTransition;
    m_changedBeforeUpdate = m_redraw = m_redrawWhole = false;
    if (m_powerSaving == kDrawOnce) m_powerSaving = kDrawWhenChanged;
    const bool drawnInPart = DrawFrame(nullptr, whole);
    CollectRoots(m_drawnRoots);
    PresentFrame();
    if (drawnInPart && m_checkSkippedFrames) CheckFrameDrawnInPart();
}

void CStage::PresentFrame() {
    m_renderer->Present();
    m_shownCaptured = m_shownReported = false;  // the window shows another picture
}

bool CStage::DrawFrame(ISurface* target, bool whole) {
    if (m_renderer->BeginScene()) {
        UpdateLayout();
        whole = true;
    }
    const bool scaling = IsScaling();
    ISurface* const sceneTarget = scaling ? m_scalingSource.get() : target;  // the scene at the logical size
    m_renderer->SetRenderTarget(sceneTarget);
    StartFrame(sceneTarget, whole);
    m_rootLayer->Render(m_renderMatrix, 1.0f);
    if (m_transitionMode != kNoTransition) {
        RenderTransition();
    } else {
        m_rootLayer->ClearChangeFlags();
    }
    for (const auto& widget : m_widgets) RenderRoot(*widget.second, m_renderMatrix);
    for (const auto& set : m_textLayerSets) {
        if (!set.second.attached) RenderRoot(*set.second.textLayer, m_renderMatrix);
    }
    if (m_avoidLayer) RenderRoot(*m_avoidLayer, m_renderMatrix);
    if (scaling) {
        m_renderer->SetRenderTarget(target);
        StartFrame(target, true);  // the enlarged scene is blended over it, as the layers were, and changes it all
        // Only the GPU renderer makes a scaling source.
        (void)static_cast<CGpuRenderer&>(*m_renderer)
            .ApplyImageScaling(m_scalingOutputLayer->GetSurface(), m_scalingSource, m_scalingChain, m_sharpness);
        RenderRoot(*m_scalingOutputLayer, m_scalingLayerMatrix);
    }
    for (const std::shared_ptr<ILayer>& side : m_sideLayers) RenderRoot(*side, m_identityMatrix);
    for (const auto& overlay : m_overlays) RenderRoot(*overlay.second, m_identityMatrix);
    return !target && m_renderer->EndFrame();
}

// Every frame shows its scene over an empty target, so that what it shows is
// the scene's alone. Over what the last drawn frame left, a scene that does
// not cover the screen opaquely (a translucent bottom layer, or none) would
// show a picture that depends on how many frames were drawn, and a frame left
// undrawn at rest would differ from a drawn one. The back buffer's frame may
// be drawn again only where it changed, as the renderer finds it: the rest
// already shows what clearing and drawing it would.
void CStage::StartFrame(ISurface* target, bool whole) {
    if (target) {
        m_renderer->Clear();
    } else {
        m_renderer->BeginFrame(whole);
    }
}

void CStage::RenderRoot(IDisplayObject& root, const CMatrix2D& matrix) {
    root.Render(matrix, 1.0f);
    root.ClearChangeFlags();
}

void CStage::RenderTransition() {
    if (m_backPageDirty || m_rootLayer->GetBackPage()->GetChangeFlags() != 0 || m_rootLayer->HasChanges(true)) {
        m_backPageDirty = false;
        ISurface* target = m_renderer->GetRenderTarget();
        const int state = m_renderer->GetRenderState();
        ISurface* const page = m_transitionLayer->GetSurface().get();
        m_renderer->SetRenderTarget(page);
        m_renderer->SetRenderState(1);  // the back page replaces the last one instead of blending over it
        m_rootLayer->RenderBackPage(m_identityMatrix, 1.0f);
        // Nothing on the back page drew (no layer, or all hidden): the image
        // would keep an earlier transition's picture, so it is emptied as the
        // first layer drawn would have done.
        if (page && m_renderer->GetRenderState() == 1) page->Clear();
        m_renderer->SetRenderTarget(target);
        m_renderer->SetRenderState(state);
    }
    m_rootLayer->ClearChangeFlags();
    if (m_transitionMode == kRuleTransition) {
        m_transitionLayer->SetMask(m_ruleSurface);
        m_transitionLayer->SetMaskTransition(m_transitionVague, m_transitionStep);
    }
    m_transitionLayer->Render(m_renderMatrix, 1.0f);
}

void CStage::Invalidate() {
    if (m_transitionMode == kRuleTransition) {
        m_transitionLayer->SetMask(nullptr);
        m_transitionLayer->SetMaskTransition(-1, 0);
    }
    m_transitionMode = kNoTransition;
    m_backPageDirty = true;
    m_rootLayer->Flip();
    m_redraw = true;  // drawn even when the flip changed nothing
    if (m_powerSaving != 0) m_powerSaving = kDrawOnce;
}

std::shared_ptr<CSurface> CStage::CaptureScaled(int width, int height) {
    if (m_screenCopy->GetWidth() <= 0 || m_screenCopy->GetHeight() <= 0 || width <= 0 || height <= 0) return nullptr;
    auto scaled = std::make_shared<CSurface>();
    if (scaled->Create(width, height, kFormatOpaque, 0)) return nullptr;
    // A cut screen has negative margins: the whole copy is then the screen.
    const float marginX = std::max(0.0f, m_screenCopyMarginX), marginY = std::max(0.0f, m_screenCopyMarginY);
    ScaleBilinear(marginX, marginY, static_cast<float>(m_screenCopy->GetWidth()) - 2.0f * marginX,
                  static_cast<float>(m_screenCopy->GetHeight()) - 2.0f * marginY, 0.0f, 0.0f, width, height,
                  *m_screenCopy, *scaled);
    return scaled;
}

}  // namespace velmora
