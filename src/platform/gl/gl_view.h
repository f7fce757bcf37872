// A view of a whole 2D texture in the texture's own format: the four view
// kinds differ only in how the texture was asked to be bound.
#pragma once

#include <memory>

#include "platform/gl/gl_object.h"
#include "platform/gl/gl_texture.h"

namespace velmora::platform {

template <class Interface>
class CGlView : public Interface, public CGlObject {
public:
    explicit CGlView(std::shared_ptr<CGlTexture2D> texture) : m_texture(std::move(texture)) {}
    CGlTexture2D& Texture() const { return *m_texture; }

private:
    std::shared_ptr<CGlTexture2D> m_texture;
};

using CGlShaderResourceView = CGlView<ID3D11ShaderResourceView>;
using CGlRenderTargetView = CGlView<ID3D11RenderTargetView>;
using CGlUnorderedAccessView = CGlView<ID3D11UnorderedAccessView>;
using CGlDepthStencilView = CGlView<ID3D11DepthStencilView>;

} // namespace velmora::platform
