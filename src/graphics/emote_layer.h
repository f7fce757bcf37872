// A GPU layer whose image is an E-mote surface: drawing it first lets the
// surface advance and render its player, and it reports a content change
// every frame so that power saving keeps drawing while a character is shown.
#pragma once
#include <memory>

#include "graphics/gpu_layer.h"

namespace velmora {

class CEmoteSurface;

class CEmoteLayer : public CGpuLayer {
public:
    // A null renderer (the software one) draws nothing.
    explicit CEmoteLayer(std::shared_ptr<CGpuRenderer> renderer);
    ~CEmoteLayer() override;

    void SetSurface(std::shared_ptr<ISurface>) override {}  // the image comes only through SetEmoteSurface
    // Deep: the layer's properties and a deep clone of its surface (an
    // independent player); otherwise an empty layer of the same renderer.
    std::unique_ptr<IDisplayObject> Clone(bool deep) override;
    uint32_t GetChangeFlags() override;  // with the content bit whenever shown
    void Draw(const CMatrix2D& world, float alpha, uint32_t bits) override;
    // The layer's image and the surface it updates before each draw.
    virtual void SetEmoteSurface(std::shared_ptr<CEmoteSurface> surface);

private:
    std::shared_ptr<CEmoteSurface> m_emoteSurface;
};

// The layer for renderer (drawn only by the GPU renderer).
std::shared_ptr<CEmoteLayer> MakeEmoteLayer(const std::shared_ptr<IGraphicsRenderer>& renderer);

}  // namespace velmora
