// The quads the GPU renderer draws: everything one quad needs from the
// device, the target pixels it may touch, and the area where the quads of
// two frames differ.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "display/matrix_2d.h"
#include "platform/d3d11.h"

namespace velmora {

class ISurface;

// A vertex of the renderer's vertex shader.
struct SGpuVertex {
    float x, y;    // clip space
    float u0, v0;  // the target's copy at this place
    float u1, v1;  // the image
};

// The layer programs' b0.
struct SGpuLayerConstants {
    float alpha;
    float colorMultiply[3];
    float maskTransitionVague, maskTransitionStep;  // both ÷ 255
    float padding[2];
};

// A texture as a quad reads it: a quad that reads the same view of the same
// version reads the same pixels.
struct SGpuTexture {
    std::shared_ptr<platform::ID3D11ShaderResourceView> view;  // null: nothing bound
    const ISurface* surface = nullptr;  // whose writes must wait until the quad is drawn
    uint64_t version = 0;               // of the surface's texture when the quad read it
};

// Everything of a quad but its place: quads of equal state are drawn in one call.
struct SGpuQuadState {
    std::shared_ptr<platform::ID3D11PixelShader> shader;
    std::shared_ptr<platform::ID3D11BlendState> blend;  // null: the program's result replaces the target's pixel
    std::vector<SGpuTexture> textures;  // from t0: the target's copy, the image, the mask, a shader's textures
    SGpuLayerConstants constants = {};
    std::vector<float> shaderConstants;  // b1 of a named shader, in whole 16-byte rows; empty: b0 alone is bound

    bool operator==(const SGpuQuadState& other) const;
    bool operator!=(const SGpuQuadState& other) const { return !(*this == other); }
};

struct SGpuQuad {
    SGpuVertex vertices[4] = {};  // strip order: top left, top right, bottom left, bottom right
    platform::D3D11_RECT bounds = {0, 0, 0, 0};  // the target pixels it may touch; right and bottom excluded
    SGpuQuadState state;

    bool operator==(const SGpuQuad& other) const;
    bool Reads(const ISurface& surface) const;
};

// The part (x0, y0, w, h) of a texture of that size shown under world, on a
// target of that size: the vertices and the bounds of the quad.
void PlaceQuad(SGpuQuad& quad, const CMatrix2D& world, float x0, float y0, float w, float h, float textureWidth,
               float textureHeight, float targetWidth, float targetHeight);

bool IsEmptyRect(const platform::D3D11_RECT& rect);
bool RectsMeet(const platform::D3D11_RECT& a, const platform::D3D11_RECT& b);
platform::D3D11_RECT UniteRects(const platform::D3D11_RECT& a, const platform::D3D11_RECT& b);  // empty ones add nothing
platform::D3D11_RECT IntersectRects(const platform::D3D11_RECT& a, const platform::D3D11_RECT& b);

// A rectangle outside which both lists put the same quads over each pixel, in
// the same order, so that a target that holds the first list's picture needs
// only this area cleared and drawn again to hold the second's. Empty when
// the lists are alike.
platform::D3D11_RECT ChangedArea(const std::vector<SGpuQuad>& before, const std::vector<SGpuQuad>& after);

}  // namespace velmora
