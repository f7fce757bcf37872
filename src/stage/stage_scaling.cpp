// The stage's image scaling: the scene drawn at the logical size into the
// scaling source, enlarged by the GPU renderer's scaler into the output
// layer's surface, and shown by that layer at the centring offset.
#include <cmath>

#include "display/layer.h"
#include "graphics/gpu_renderer.h"
#include "stage/stage.h"
#include "graphics/surface.h"

namespace velmora {

namespace {

// The pixels that cover a logical length at the scale. The float product of
// an exact fit carries rounding noise (800 x 2.4f is 1920.0001): noise below
// a thousandth of a pixel must not add a pixel.
int CoveringPixels(int logical, float scale) {
    return static_cast<int>(std::ceil(static_cast<float>(logical) * scale - 1e-3f));
}

}  // namespace

void CStage::CreateScalingSurfaces() {
    auto* gpu = dynamic_cast<CGpuRenderer*>(m_renderer.get());
    if (!gpu || gpu->GetFeatureLevel() < static_cast<int>(platform::D3D_FEATURE_LEVEL_11_0)) return;
    m_scalingSource = m_renderer->CreateSurface();
    // A source without a texture could not be drawn into: no scaling at all then.
    if (m_scalingSource->Create(m_logicalWidth, m_logicalHeight, kFormatOpaque,
                                kSurfaceRenderTarget | kSurfaceUnorderedRgba)) {
        m_scalingSource.reset();
        return;
    }
    m_scalingOutputLayer = m_renderer->CreateLayer();
    m_scalingOutputLayer->SetSurface(m_renderer->CreateSurface());
}

// The last step of the layout: the output at the window's scale, and the
// scene drawn unscaled when scaling is on.
void CStage::FitScalingOutput(float margin, bool fitWidth, bool fitHeight) {
    if (m_scale <= 1.0f || !m_scalingOutputLayer) return;
    const std::shared_ptr<ISurface> output = m_scalingOutputLayer->GetSurface();
    // A failure is shown in a box; the scaler then leaves the output alone.
    (void)output->Create(CoveringPixels(m_logicalWidth, m_scale), CoveringPixels(m_logicalHeight, m_scale), kFormatOpaque,
                         kSurfaceRenderTarget | kSurfaceUnorderedRgba);
    m_scalingOutputLayer->AddChangeFlags(kChangeContent);
    if (IsScaling()) m_renderMatrix = CMatrix2D();
    m_scalingLayerMatrix = CMatrix2D();
    if (fitWidth) m_scalingLayerMatrix.Translate(0.0f, margin);
    if (fitHeight) m_scalingLayerMatrix.Translate(margin, 0.0f);
}

bool CStage::IsScaling() const { return m_scale > 1.0f && m_sharpness >= 0.0f && m_scalingSource; }

bool CStage::SetSharpness(float sharpness) {
    if (sharpness >= 0.0f) {
        auto* gpu = dynamic_cast<CGpuRenderer*>(m_renderer.get());
        if (!gpu || gpu->SetupImageScaling()) return true;
    }
    m_sharpness = sharpness;
    m_redrawWhole = true;
    // Scaled, the scene is drawn at the logical size; otherwise (also without
    // a scaling source) the layout matrix stretches it.
    m_renderMatrix = IsScaling() ? CMatrix2D() : m_layoutMatrix;
    return false;
}

}  // namespace velmora
