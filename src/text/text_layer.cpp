// Text kept as given; with no reveal tweens every character shows at once.
#include "text/text_layer.h"

#include "text/font_renderer.h"

namespace velmora {

// The layer has no renderer of its own: its image is never drawn.
CTextLayer::CTextLayer(std::shared_ptr<CFontRenderer> fontRenderer, std::shared_ptr<IGraphicsRenderer> renderer)
    : CLayer(nullptr), m_fontRenderer(std::move(fontRenderer)), m_textRenderer(std::move(renderer)) {}

CTextLayer::~CTextLayer() = default;

void CTextLayer::Print(const std::string& text) { m_text += text; }

void CTextLayer::NewLine() { m_text += '\n'; }

void CTextLayer::StopAllTweens() { m_text.clear(); }

void CTextLayer::TweenNewChars(const TweenList&, bool) {}

void CTextLayer::FinishInTweens() {}

void CTextLayer::FinishInTweensAndReset() {}

bool CTextLayer::AreInTweensFinished() const { return true; }

bool CTextLayer::AreOutTweensFinished() const { return true; }

void CTextLayer::AttachGlyph(std::shared_ptr<IDisplayObject> glyph) { m_glyph = std::move(glyph); }

std::unique_ptr<IDisplayObject> CLinkableTextLayer::Clone(bool deep) {
    auto clone = std::make_unique<CLinkableTextLayer>(GetFontRenderer(), GetTextRenderer());
    if (deep) {
        clone->CopyFrom(*this);
        clone->m_linksEnabled = m_linksEnabled;
    }
    return clone;
}

}  // namespace velmora
