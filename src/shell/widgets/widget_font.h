// The face the engine's own widgets (the text field, the input dialog) draw
// with: a system font through the GDI font calls, in UTF-16, on a drawing
// context of its own.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/posix/gdi_font.h"
#include "text/font.h"

namespace velmora {

class CWidgetFont {
public:
    CWidgetFont();
    CWidgetFont(const CWidgetFont&) = delete;
    CWidgetFont& operator=(const CWidgetFont&) = delete;
    ~CWidgetFont();

    // face in UTF-8 (Windows names such as "Tahoma" stand for installed
    // families); height is the cell height in pixels. True on failure, which
    // leaves no font: nothing is drawn and every advance is 0.
    [[nodiscard]] bool Open(const std::string& face, int32_t height);
    // One UTF-16 unit as a coverage bitmap inside its cell; a character
    // without pixels (a space) gets its advance and no bitmap. True on failure.
    [[nodiscard]] bool GetGlyph(char16_t code, CFont::CGlyph& glyph);
    int32_t GetAdvance(char16_t code);  // 0 without a glyph
    int32_t GetHeight() const { return m_height; }
    int32_t GetAscent() const { return m_ascent; }

private:
    void Close();

    platform::HDC m_dc = nullptr;
    platform::HFONT m_font = nullptr;
    platform::HFONT m_stockFont = nullptr;  // what the context held before m_font
    int32_t m_height = 0;
    int32_t m_ascent = 0;
    int32_t m_averageWidth = 0;  // the advance of a character without pixels
    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_bufferSize = 0;
};

}  // namespace velmora
