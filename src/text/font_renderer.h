// The glyph renderer of one message-layer set: its fonts in the order they are
// tried and the renderer its glyph surfaces come from.
#pragma once
#include <memory>
#include <vector>

#include "text/font.h"

namespace velmora {

class IGraphicsRenderer;

class CFontRenderer {
public:
    using FontList = std::vector<std::shared_ptr<CFont>>;

    CFontRenderer(FontList fonts, std::shared_ptr<IGraphicsRenderer> renderer)
        : m_fonts(std::move(fonts)), m_renderer(std::move(renderer)) {}
    virtual ~CFontRenderer() = default;

    const FontList& GetFonts() const { return m_fonts; }

private:
    FontList m_fonts;
    std::shared_ptr<IGraphicsRenderer> m_renderer;
};

}  // namespace velmora
