// A font of fixed advances for the text fuzz targets: single bytes are half
// the size wide, other characters the full size; 0x7F has no glyph.
#pragma once
#include <cstdint>
#include <string>

#include "text/font.h"

namespace velmora::fuzzing {

class CFixedFont : public CFont {
public:
    bool Open(const std::string&, int32_t, uint8_t size, bool, bool, bool) override {
        m_size = size;
        return false;
    }
    bool GetGlyph(uint16_t code, CGlyph& glyph) override {
        if (code == 0x7F) return true;
        glyph = CGlyph();
        glyph.cellWidth = code < 0x80 ? m_size / 2 : m_size;
        glyph.cellHeight = m_size;
        return false;
    }
};

}  // namespace velmora::fuzzing
