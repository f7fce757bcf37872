// Quads: their equality, their place on the target, and the area where two
// lists of them differ.
#include "graphics/gpu_quad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmora {

using namespace platform;

namespace {

constexpr int32_t kFar = 1 << 30;  // beyond any target; a rectangle to here covers every target
// How far ahead in the last frame's list a quad is looked for: a frame whose
// quads moved further (a page of text taken out) costs more area, not more time.
constexpr size_t kSearchWindow = 256;

bool SameTexture(const SGpuTexture& a, const SGpuTexture& b) { return a.view == b.view && a.version == b.version; }

}  // namespace

bool SGpuQuadState::operator==(const SGpuQuadState& other) const {
    return shader == other.shader && blend == other.blend &&
           std::equal(textures.begin(), textures.end(), other.textures.begin(), other.textures.end(), SameTexture) &&
           std::memcmp(&constants, &other.constants, sizeof constants) == 0 && shaderConstants == other.shaderConstants;
}

bool SGpuQuad::operator==(const SGpuQuad& other) const {
    return bounds.left == other.bounds.left && bounds.top == other.bounds.top && bounds.right == other.bounds.right &&
           bounds.bottom == other.bounds.bottom && std::memcmp(vertices, other.vertices, sizeof vertices) == 0 &&
           state == other.state;
}

bool SGpuQuad::Reads(const ISurface& surface) const {
    for (const SGpuTexture& texture : state.textures) {
        if (texture.surface == &surface) return true;
    }
    return false;
}

void PlaceQuad(SGpuQuad& quad, const CMatrix2D& world, float x0, float y0, float w, float h, float textureWidth,
               float textureHeight, float targetWidth, float targetHeight) {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    bool finite = true;
    for (int i = 0; i < 4; ++i) {
        const float x = (i & 1) ? w : 0.0f, y = (i & 2) ? h : 0.0f;
        const float X = world[0] * x + world[1] * y + world[2], Y = world[3] * x + world[4] * y + world[5];
        quad.vertices[i] = {X / (targetWidth * 0.5f) - 1.0f, 1.0f - Y / (targetHeight * 0.5f), X / targetWidth,
                            Y / targetHeight, (x0 + x) / textureWidth, (y0 + y) / textureHeight};
        finite = finite && std::isfinite(X) && std::isfinite(Y);
        left = i == 0 ? X : std::min(left, X), right = i == 0 ? X : std::max(right, X);
        top = i == 0 ? Y : std::min(top, Y), bottom = i == 0 ? Y : std::max(bottom, Y);
    }
    // The pixels whose centres the quad covers lie within its corners'
    // extent; one more on each side leaves rounding no way to step out.
    const auto held = [](float value) { return static_cast<int32_t>(std::max(-float(kFar), std::min(float(kFar), value))); };
    quad.bounds = finite ? D3D11_RECT{held(std::floor(left)) - 1, held(std::floor(top)) - 1, held(std::ceil(right)) + 1,
                                      held(std::ceil(bottom)) + 1}
                         : D3D11_RECT{-kFar, -kFar, kFar, kFar};
}

bool IsEmptyRect(const D3D11_RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

bool RectsMeet(const D3D11_RECT& a, const D3D11_RECT& b) {
    return !IsEmptyRect(a) && !IsEmptyRect(b) && a.left < b.right && b.left < a.right && a.top < b.bottom &&
           b.top < a.bottom;
}

D3D11_RECT UniteRects(const D3D11_RECT& a, const D3D11_RECT& b) {
    if (IsEmptyRect(a)) return b;
    if (IsEmptyRect(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

D3D11_RECT IntersectRects(const D3D11_RECT& a, const D3D11_RECT& b) {
    const D3D11_RECT meet{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                          std::min(a.bottom, b.bottom)};
    return IsEmptyRect(meet) ? D3D11_RECT{0, 0, 0, 0} : meet;
}

// Quads of the new list are matched, in order, with equal ones of the old;
// whatever is left unmatched on either side is the change. Any such matching
// will do: over a pixel that no unmatched quad touches, both lists draw the
// matched quads alone, in one order, so the pixel comes out the same.
D3D11_RECT ChangedArea(const std::vector<SGpuQuad>& before, const std::vector<SGpuQuad>& after) {
    D3D11_RECT area{0, 0, 0, 0};
    std::vector<bool> matched(before.size(), false);
    size_t next = 0;  // the first quad of the old list a match may still take
    for (const SGpuQuad& quad : after) {
        const size_t end = std::min(before.size(), next + kSearchWindow);
        size_t found = end;
        for (size_t k = next; k < end; ++k) {
            if (before[k] == quad) {
                found = k;
                break;
            }
        }
        if (found == end) {
            area = UniteRects(area, quad.bounds);
            continue;
        }
        matched[found] = true;
        next = found + 1;
    }
    for (size_t k = 0; k < before.size(); ++k) {
        if (!matched[k]) area = UniteRects(area, before[k].bounds);
    }
    return area;
}

}  // namespace velmora
