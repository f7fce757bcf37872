// The widgets' system font: CSystemFont reading UTF-16 codes.
#include "shell/widgets/widget_font.h"

#include <algorithm>

#include "platform/charset.h"
#include "resources/string_helpers.h"

namespace velmora {

CWidgetFont::CWidgetFont() { m_font.SetCharset(kCharsetUtf8); }

bool CWidgetFont::Open(const std::string& face, int32_t height) {
    // A height of 0 makes no font, and so fails as it should.
    return m_font.OpenName(platform::Utf8ToUtf16(face), CFont::kShiftJisCharset,
                           static_cast<uint8_t>(std::clamp(height, 0, 255)), false, false, false);
}

int32_t CWidgetFont::GetAdvance(char16_t code) {
    CFont::CGlyph glyph;
    return m_font.GetGlyph(code, glyph) ? 0 : glyph.cellWidth;
}

}  // namespace velmora
