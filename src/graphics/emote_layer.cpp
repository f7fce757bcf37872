// E-mote layers: the surface's update before the GPU layer's draw, the
// content bit that never clears, and clones with an independent player.
#include "graphics/emote_layer.h"

#include "graphics/emote_surface.h"
#include "graphics/gpu_renderer.h"

namespace velmora {

// A renderer that is not the GPU one casts to null, which gives a layer that draws nothing.
std::shared_ptr<CEmoteLayer> MakeEmoteLayer(const std::shared_ptr<IGraphicsRenderer>& renderer) {
    return std::make_shared<CEmoteLayer>(std::dynamic_pointer_cast<CGpuRenderer>(renderer));
}

CEmoteLayer::CEmoteLayer(std::shared_ptr<CGpuRenderer> renderer) : CGpuLayer(std::move(renderer)) {}

CEmoteLayer::~CEmoteLayer() = default;

// The base layer stores the surface as its image, and the typed pointer is kept so Draw can update
// it.
void CEmoteLayer::SetEmoteSurface(std::shared_ptr<CEmoteSurface> surface) {
    StoreSurface(surface);
    m_emoteSurface = std::move(surface);
}

// A shown layer reports a content change on every frame, and a hidden one reports only the base
// flags.
uint32_t CEmoteLayer::GetChangeFlags() {
    return GetVisible() ? CGpuLayer::GetChangeFlags() | kChangeContent : CGpuLayer::GetChangeFlags();
}

// The surface is updated first so that the texture holds this frame's character when the base
// layer samples it.
void CEmoteLayer::Draw(const CMatrix2D& world, float alpha, uint32_t bits) {
    if (m_emoteSurface) m_emoteSurface->Update();
    CGpuLayer::Draw(world, alpha, bits);
}

std::unique_ptr<IDisplayObject> CEmoteLayer::Clone(bool deep) {
    auto clone = std::make_unique<CEmoteLayer>(std::dynamic_pointer_cast<CGpuRenderer>(GetRenderer()));
    // A shallow clone gets only the renderer, with no properties and no surface.
    if (!deep) return clone;
    clone->CopyFrom(*this);
    // A deep-cloned surface gives the clone its own player, which advances independently; no
    // surface stays none.
    clone->SetEmoteSurface(m_emoteSurface ? std::shared_ptr<CEmoteSurface>(m_emoteSurface->Clone(true)) : nullptr);
    return clone;
}

}  // namespace velmora
