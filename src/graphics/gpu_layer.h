// An image layer of the GPU renderer: one textured quad through the
// renderer's vertex shader and a layer program chosen by mode, mask and
// filters, blended by a state made for its mode.
#pragma once
#include <memory>
#include <vector>

#include "display/layer.h"
#include "platform/d3d11.h"

namespace velmora {

class CGpuRenderer;

class CGpuLayer : public CLayer {
public:
    explicit CGpuLayer(std::shared_ptr<CGpuRenderer> renderer);
    ~CGpuLayer() override;

    // Accepts a mask of format 0 or 2 and the surface's size on a 32-bit surface; empty clears.
    void SetMask(std::shared_ptr<ISurface> mask) override;
    std::unique_ptr<IDisplayObject> Clone(bool deep) override;  // a deep clone shares the buffers
    void Draw(const CMatrix2D& world, float alpha, uint32_t bits) override;
    virtual void OnDeviceReset(bool restore);

protected:
    // Every field: the copy shares the buffers and stays registered for device resets as itself.
    CGpuLayer& operator=(const CGpuLayer&) = default;
    void CopyFrom(const CGpuLayer& other) { *this = other; }

private:
    struct SVertex {
        float x, y;    // clip space
        float u0, v0;  // the target's copy at this place
        float u1, v1;  // the image
    };
    struct SConstants {  // the programs' b0
        float alpha;
        float colorMultiply[3];
        float maskTransitionVague, maskTransitionStep;  // both ÷ 255
        float padding[2];
    };

    void ApplyColorKey(ISurface& surface);
    std::shared_ptr<platform::ID3D11PixelShader> ChoosePixelShader(bool composite);
    void SetVertices(platform::ID3D11DeviceContext& context, ISurface& surface, const CMatrix2D& world, float x0, float y0,
                     float w, float h);
    size_t BindTextures(platform::ID3D11DeviceContext& context, const std::shared_ptr<ISurface>& surface);
    void SetConstants(platform::ID3D11DeviceContext& context, float alpha);
    [[nodiscard]] bool SetSourceRect(ISurface& surface, float& x0, float& y0, float& w, float& h);
    void UpdateShaderConstants(platform::ID3D11DeviceContext& context);
    void SetBlendState(uint32_t bits);

    std::shared_ptr<CGpuRenderer> m_gpuRenderer;
    std::shared_ptr<platform::ID3D11Device> m_device;
    SVertex m_vertices[4] = {};
    uint16_t m_indices[4] = {0, 1, 2, 3};
    SConstants m_constants = {};
    std::shared_ptr<std::vector<float>> m_shaderConstants;  // b1, whole 16-byte rows
    size_t m_shaderConstantsSize = 0;                       // bytes
    std::shared_ptr<platform::ID3D11Buffer> m_vertexBuffer;
    std::shared_ptr<platform::ID3D11Buffer> m_indexBuffer;
    std::shared_ptr<platform::ID3D11Buffer> m_constantBuffer;
    std::shared_ptr<platform::ID3D11Buffer> m_shaderConstantBuffer;
    std::shared_ptr<platform::ID3D11BlendState> m_blendState;
};

}  // namespace velmora
