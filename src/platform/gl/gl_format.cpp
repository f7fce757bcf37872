// The format table. BGRA textures are stored as RGBA8 and moved with GL_BGRA,
// so shaders see the same channels as on Direct3D.
#include "platform/gl/gl_format.h"

namespace velmora::platform {
namespace {

const SGlFormat kFormats[] = {
    {DXGI_FORMAT_R8_UNORM, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, 0, 0, false},
    {DXGI_FORMAT_B8G8R8A8_UNORM, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, GL_BGRA, GL_UNSIGNED_BYTE, true},
    {DXGI_FORMAT_R8G8B8A8_UNORM, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, 4, GL_UNSIGNED_BYTE, true},
    {DXGI_FORMAT_R32G32B32A32_FLOAT, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, 4, GL_FLOAT, false},
    {DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, 0, 12, 3, GL_FLOAT, false},
    {DXGI_FORMAT_R32G32_FLOAT, 0, 0, 0, 8, 2, GL_FLOAT, false},
    {DXGI_FORMAT_R32_FLOAT, GL_R32F, GL_RED, GL_FLOAT, 4, 1, GL_FLOAT, false},
    {DXGI_FORMAT_D24_UNORM_S8_UINT, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, 0, 0, false},
};

} // namespace

const SGlFormat* FindGlFormat(DXGI_FORMAT format) {
    for (const SGlFormat& f : kFormats) {
        if (f.format == format) return &f;
    }
    return nullptr;
}

} // namespace velmora::platform
