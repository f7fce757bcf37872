// Text kept as given; with no reveal tweens every character shows at once.
#include "text/text_layer.h"

namespace velmora {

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

}  // namespace velmora
