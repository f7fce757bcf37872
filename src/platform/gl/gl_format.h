// How each DXGI format the engine uses is stored, uploaded and read in GL.
#pragma once

#include "platform/d3d11.h"
#include "platform/gl/gl_api.h"

namespace velmora::platform {

struct SGlFormat {
    DXGI_FORMAT format;
    GLenum internalFormat;   // texture storage; 0 = not a texture format
    GLenum pixelFormat;      // transfer format and type
    GLenum pixelType;
    uint32_t bytesPerPixel;
    GLint vertexSize;        // as a vertex attribute: components (GL_BGRA for BGRA), 0 = not one
    GLenum vertexType;
    bool normalized;
};

// The format's entry; null for a format this layer does not offer.
const SGlFormat* FindGlFormat(DXGI_FORMAT format);

} // namespace velmora::platform
