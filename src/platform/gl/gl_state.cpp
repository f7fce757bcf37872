// Direct3D state descriptions in GL terms.
#include "platform/gl/gl_state.h"

#include <iterator>

namespace velmora::platform {
namespace {

// Each table lists GL values in the order of the Direct3D enumeration, so a Direct3D value v maps
// to entry v - 1. CheckBlendDesc rejects any blend factor past these ten entries.
const GLenum kBlendFactors[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR,
                                GL_ONE_MINUS_DST_COLOR};  // from D3D11_BLEND_ZERO (1)
// For example, a blend operation of 2 maps through FromTable to entry 1, which is
// GL_FUNC_SUBTRACT.
const GLenum kBlendOps[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
const GLenum kComparisons[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum kStencilOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const GLenum kAddressModes[] = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER};

// Direct3D numbers these enumerations from 1.
template <size_t N>
bool InTable(const GLenum (&)[N], uint32_t value) { return value >= 1 && value <= N; }
// An out-of-range value falls back to entry 0 instead of reading past the array, so Apply still
// passes a defined GL value for an unchecked description.
template <size_t N>
GLenum FromTable(const GLenum (&table)[N], uint32_t value) { return InTable(table, value) ? table[value - 1] : table[0]; }

// These are the only Filter bits CheckSamplerDesc accepts and CGlSamplerState::Name reads. A
// filter with any other bit set is rejected.
constexpr uint32_t kFilterMipLinear = 0x1, kFilterMagLinear = 0x4, kFilterMinLinear = 0x10;

} // namespace

// Only the fill and cull modes are checked. Apply takes the bias, clip and scissor fields as
// given.
HRESULT CheckRasterizerDesc(const D3D11_RASTERIZER_DESC& d) {
    const bool fill = d.FillMode == D3D11_FILL_SOLID || d.FillMode == D3D11_FILL_WIREFRAME;
    const bool cull = d.CullMode >= D3D11_CULL_NONE && d.CullMode <= D3D11_CULL_BACK;
    return fill && cull ? S_OK : E_INVALIDARG;
}

// Every entry is checked, even when IndependentBlendEnable is false and Apply reads only entry 0.
HRESULT CheckBlendDesc(const D3D11_BLEND_DESC& d) {
    for (const D3D11_RENDER_TARGET_BLEND_DESC& t : d.RenderTarget) {
        if (!InTable(kBlendFactors, t.SrcBlend) || !InTable(kBlendFactors, t.DestBlend) ||
            !InTable(kBlendFactors, t.SrcBlendAlpha) || !InTable(kBlendFactors, t.DestBlendAlpha) ||
            !InTable(kBlendOps, t.BlendOp) || !InTable(kBlendOps, t.BlendOpAlpha)) {
            return E_INVALIDARG;
        }
    }
    return S_OK;
}

// Both faces are checked even when StencilEnable is false, so unused stencil fields still need
// in-range values.
HRESULT CheckDepthStencilDesc(const D3D11_DEPTH_STENCIL_DESC& d) {
    for (const D3D11_DEPTH_STENCILOP_DESC* f : {&d.FrontFace, &d.BackFace}) {
        if (!InTable(kStencilOps, f->StencilFailOp) || !InTable(kStencilOps, f->StencilDepthFailOp) ||
            !InTable(kStencilOps, f->StencilPassOp) || !InTable(kComparisons, f->StencilFunc)) {
            return E_INVALIDARG;
        }
    }
    // Any DepthWriteMask up to D3D11_DEPTH_WRITE_MASK_ALL passes, but Apply enables depth writes
    // only for ALL itself.
    return InTable(kComparisons, d.DepthFunc) && d.DepthWriteMask <= D3D11_DEPTH_WRITE_MASK_ALL ? S_OK : E_INVALIDARG;
}

HRESULT CheckSamplerDesc(const D3D11_SAMPLER_DESC& d) {
    const bool address = InTable(kAddressModes, d.AddressU) && InTable(kAddressModes, d.AddressV) &&
                         InTable(kAddressModes, d.AddressW);
    const bool filter = (d.Filter & ~(kFilterMipLinear | kFilterMagLinear | kFilterMinLinear)) == 0;
    // ComparisonFunc must be in range even for a filter that never compares.
    return address && filter && InTable(kComparisons, d.ComparisonFunc) ? S_OK : E_INVALIDARG;
}

// Every piece of rasterizer state is written on each call, so nothing from an earlier draw carries
// over.
void CGlRasterizerState::Apply(const D3D11_RASTERIZER_DESC& d, const D3D11_RECT& scissor) {
    glPolygonMode(GL_FRONT_AND_BACK, d.FillMode == D3D11_FILL_WIREFRAME ? GL_LINE : GL_FILL);
    if (d.CullMode == D3D11_CULL_NONE) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(d.CullMode == D3D11_CULL_FRONT ? GL_FRONT : GL_BACK);
    }
    glFrontFace(d.FrontCounterClockwise ? GL_CCW : GL_CW);
    if (d.DepthBias != 0 || d.SlopeScaledDepthBias != 0) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // GL takes the slope factor first and the constant units second, the reverse of the
        // Direct3D field order.
        glPolygonOffset(d.SlopeScaledDepthBias, float(d.DepthBias));
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    // A disabled Direct3D depth clip is expressed as GL depth clamping, so the flag is inverted.
    if (d.DepthClipEnable) glDisable(GL_DEPTH_CLAMP); else glEnable(GL_DEPTH_CLAMP);
    if (d.ScissorEnable) {
        // If right is not past left, the width becomes 0 and the scissor removes every pixel, so
        // no negative size reaches GL.
        glEnable(GL_SCISSOR_TEST);
        // with the upper-left origin window rows count from the top, as Direct3D's do
        glScissor(scissor.left, scissor.top, scissor.right > scissor.left ? scissor.right - scissor.left : 0,
                  scissor.bottom > scissor.top ? scissor.bottom - scissor.top : 0);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// All eight draw buffers are set on each call. Without IndependentBlendEnable, every one of them
// copies RenderTarget[0].
void CGlBlendState::Apply(const D3D11_BLEND_DESC& d, const float factor[4]) {
    for (GLuint i = 0; i < 8; ++i) {
        const D3D11_RENDER_TARGET_BLEND_DESC& t = d.RenderTarget[d.IndependentBlendEnable ? i : 0];
        if (t.BlendEnable) glEnablei(GL_BLEND, i); else glDisablei(GL_BLEND, i);
        glBlendFuncSeparatei(i, FromTable(kBlendFactors, t.SrcBlend), FromTable(kBlendFactors, t.DestBlend),
                             FromTable(kBlendFactors, t.SrcBlendAlpha), FromTable(kBlendFactors, t.DestBlendAlpha));
        glBlendEquationSeparatei(i, FromTable(kBlendOps, t.BlendOp), FromTable(kBlendOps, t.BlendOpAlpha));
        const uint8_t m = t.RenderTargetWriteMask;
        // Bits 0 to 3 enable red, green, blue and alpha. A mask of 5 writes only red and blue.
        glColorMaski(i, m & 1, (m >> 1) & 1, (m >> 2) & 1, (m >> 3) & 1);
    }
    // Without a factor, the blend color is opaque white.
    if (factor) glBlendColor(factor[0], factor[1], factor[2], factor[3]); else glBlendColor(1, 1, 1, 1);
}

void CGlDepthStencilState::Apply(const D3D11_DEPTH_STENCIL_DESC& d, uint32_t stencilRef) {
    // The depth function and write mask below are set even while the depth test is off.
    if (d.DepthEnable) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
    glDepthFunc(FromTable(kComparisons, d.DepthFunc));
    glDepthMask(d.DepthWriteMask == D3D11_DEPTH_WRITE_MASK_ALL ? GL_TRUE : GL_FALSE);
    // With stencil off, the face functions, operations and write mask keep whatever an earlier
    // enabled state set.
    if (!d.StencilEnable) {
        glDisable(GL_STENCIL_TEST);
        return;
    }
    glEnable(GL_STENCIL_TEST);
    const struct { GLenum face; const D3D11_DEPTH_STENCILOP_DESC& op; } faces[] = {{GL_FRONT, d.FrontFace},
                                                                                  {GL_BACK, d.BackFace}};
    for (const auto& f : faces) {
        // Both faces share the one reference and the one read mask the description holds.
        glStencilFuncSeparate(f.face, FromTable(kComparisons, f.op.StencilFunc), GLint(stencilRef), d.StencilReadMask);
        glStencilOpSeparate(f.face, FromTable(kStencilOps, f.op.StencilFailOp), FromTable(kStencilOps, f.op.StencilDepthFailOp),
                            FromTable(kStencilOps, f.op.StencilPassOp));
    }
    // The write mask applies to both faces at once.
    glStencilMask(d.StencilWriteMask);
}

CGlSamplerState::~CGlSamplerState() {
    if (m_name) {
        const GLuint name = m_name;
        // The lambda captures the name by value, not this, so it never touches the destroyed
        // object.
        m_gl->RunOnOwner([name] { glDeleteSamplers(1, &name); });
    }
}

// The sampler is made on the first call, which must be on the owner thread, and cached. Its
// parameters come from m_desc only at that time.
GLuint CGlSamplerState::Name() {
    if (m_name) return m_name;
    glGenSamplers(1, &m_name);
    const uint32_t f = m_desc.Filter;
    const bool minLinear = f & kFilterMinLinear, mipLinear = f & kFilterMipLinear;
    // The min filter is always a mipmap mode. With the min and mip bits set it is
    // GL_LINEAR_MIPMAP_LINEAR; with min set and mip clear it is GL_LINEAR_MIPMAP_NEAREST.
    const GLenum minFilter = minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                       : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    glSamplerParameteri(m_name, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    glSamplerParameteri(m_name, GL_TEXTURE_MAG_FILTER, (f & kFilterMagLinear) ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(m_name, GL_TEXTURE_WRAP_S, GLint(FromTable(kAddressModes, m_desc.AddressU)));
    glSamplerParameteri(m_name, GL_TEXTURE_WRAP_T, GLint(FromTable(kAddressModes, m_desc.AddressV)));
    glSamplerParameteri(m_name, GL_TEXTURE_WRAP_R, GLint(FromTable(kAddressModes, m_desc.AddressW)));
    glSamplerParameterf(m_name, GL_TEXTURE_LOD_BIAS, m_desc.MipLODBias);
    glSamplerParameterf(m_name, GL_TEXTURE_MIN_LOD, m_desc.MinLOD);
    glSamplerParameterf(m_name, GL_TEXTURE_MAX_LOD, m_desc.MaxLOD);
    glSamplerParameterfv(m_name, GL_TEXTURE_BORDER_COLOR, m_desc.BorderColor);
    return m_name;
}

} // namespace velmora::platform
