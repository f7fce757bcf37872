// An image layer of the GPU renderer: one textured quad through the
// renderer's vertex shader and a layer program chosen by mode, mask and
// filters, blended by the renderer's state for its mode, or composed over a
// copy of a translucent target.
#pragma once
#include <memory>

#include "display/layer.h"
#include "graphics/gpu_quad.h"
#include "platform/d3d11.h"

namespace velmora {

class CGpuRenderer;

class CGpuLayer : public CLayer {
public:
    explicit CGpuLayer(std::shared_ptr<CGpuRenderer> renderer);
    ~CGpuLayer() override;

    // Accepts a mask of format 0 or 2 and the surface's size on a 32-bit surface; empty clears.
    void SetMask(std::shared_ptr<ISurface> mask) override;
    std::unique_ptr<IDisplayObject> Clone(bool deep) override;  // on the same renderer
    void Draw(const CMatrix2D& world, float alpha, uint32_t bits) override;
    virtual void OnDeviceReset(bool restore);

protected:
    // Every field: the copy stays registered for device resets as itself.
    CGpuLayer& operator=(const CGpuLayer&) = default;
    void CopyFrom(const CGpuLayer& other) { *this = other; }

private:
    void ApplyColorKey(ISurface& surface);
    std::shared_ptr<platform::ID3D11PixelShader> ChoosePixelShader(bool composite);
    void SetTextures(SGpuQuadState& state, const std::shared_ptr<ISurface>& surface);
    void SetConstants(SGpuQuadState& state, float alpha);
    [[nodiscard]] bool SetSourceRect(ISurface& surface, float& x0, float& y0, float& w, float& h);

    std::shared_ptr<CGpuRenderer> m_gpuRenderer;
};

}  // namespace velmora
