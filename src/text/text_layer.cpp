// Text kept as given; with no reveal tweens every character shows at once.
#include "text/text_layer.h"

#include "platform/posix/charset.h"
#include "resources/globals.h"
#include "resources/string_helpers.h"
#include "text/font_renderer.h"

namespace velmora {

const char CTextLayer::CProperty::kDefaultFace[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

// The layer has no renderer of its own: its image is never drawn.
CTextLayer::CTextLayer(std::shared_ptr<CFontRenderer> fontRenderer, std::shared_ptr<IGraphicsRenderer> renderer)
    : CLayer(nullptr), m_fontRenderer(std::move(fontRenderer)), m_textRenderer(std::move(renderer)) {
    if (g_charset == kCharsetUtf8) {
        m_property.face = platform::Utf16ToUtf8(platform::ShiftJisToUtf16(m_property.face));
        m_property.rubyface = m_property.face;
    }
}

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

std::shared_ptr<CLinkableTextLayer> MakeLinkableTextLayer(std::shared_ptr<CFontRenderer> fontRenderer,
                                                          std::shared_ptr<IGraphicsRenderer> renderer) {
    return std::make_shared<CLinkableTextLayer>(std::move(fontRenderer), std::move(renderer));
}

}  // namespace velmora
