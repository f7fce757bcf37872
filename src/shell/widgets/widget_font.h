// The face the engine's own widgets (the text field, the input dialog) draw
// with: a system font in UTF-16, made by the same road as the message layers'
// system faces, so a Windows face name falls back per character as theirs do.
#pragma once
#include <cstdint>
#include <string>

#include "text/system_font.h"

namespace velmora {

class CWidgetFont {
public:
    CWidgetFont();

    // face in UTF-8 (Windows names such as "Tahoma" stand for installed
    // families); height is the cell height in pixels (1..255). True on
    // failure, which leaves no font: nothing is drawn and every advance is 0.
    [[nodiscard]] bool Open(const std::string& face, int32_t height);
    // One UTF-16 unit as a coverage bitmap inside its cell; a space gets its
    // advance and no bitmap. True on failure.
    [[nodiscard]] bool GetGlyph(char16_t code, CFont::CGlyph& glyph) { return m_font.GetGlyph(code, glyph); }
    int32_t GetAdvance(char16_t code);  // 0 without a glyph
    int32_t GetHeight() const { return m_font.GetSize(); }
    int32_t GetAscent() const { return m_font.GetAscent(); }

private:
    CSystemFont m_font;
};

}  // namespace velmora
