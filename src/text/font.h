// The font back ends a message layer's glyph renderer tries in turn: outline
// fonts from the game data, pre-rendered font files and the system's fonts.
// Each gives one character at a time as a bitmap with its cell metrics.
#pragma once
#include <cstdint>
#include <string>

namespace velmora {

// Space codes, which take their cell but draw nothing.
inline constexpr uint16_t kHalfSpace = 0x20, kFullSpaceShiftJis = 0x8140, kFullSpace = 0x3000;

class CFont {
public:
    // Bitmap formats of a glyph.
    enum : int32_t { kNoBitmap = 0, kCoverage = 1, kColor = 4 };
    // Windows' Shift_JIS character-set number, which the glyph renderer passes to Open.
    static constexpr int32_t kShiftJisCharset = 128;

    // One character as a back end gives it. The bitmap lies inside the cell:
    // cellWidth >= left + width and cellHeight >= top + rows.
    struct CGlyph {
        const uint8_t* bits = nullptr;  // first row; owned by the font, valid until its next GetGlyph or Open
        int32_t cellWidth = 0;          // advance, pixels
        int32_t cellHeight = 0;
        int32_t left = 0;               // the bitmap's place in the cell, both >= 0
        int32_t top = 0;
        int32_t width = 0;              // bitmap size, pixels
        int32_t rows = 0;
        int32_t format = kNoBitmap;     // kCoverage: a byte per pixel, 255 opaque; kColor: B, G, R, A
        int32_t pitch = 0;              // bytes from one row to the next
    };

    CFont();  // in the engine's charset
    virtual ~CFont();
    // face is in the font's charset kind; charset is a Windows character-set
    // number. True on failure, which keeps the previous face (the system font
    // has released it already).
    [[nodiscard]] virtual bool Open(const std::string& face, int32_t charset, uint8_t size, bool bold, bool italic,
                                    bool monochrome) = 0;
    // Whether the last Open failed for want of memory (the face's file, the
    // font library's own), not for want of the face.
    bool LackedMemory() const { return m_lackedMemory; }
    virtual int32_t GetCharset() const { return m_charset; }
    virtual void SetCharset(int32_t charset) { m_charset = charset; }
    // code: a Shift_JIS or EUC-JP code (lead byte * 256 + trail byte, or one
    // byte), or a UTF-16 unit for UTF-8 text. True on failure.
    [[nodiscard]] virtual bool GetGlyph(uint16_t code, CGlyph& glyph) = 0;
    virtual uint8_t GetSize() const { return m_size; }
    // The bars of the open face, rows counted from the top of the glyph cell.
    virtual int32_t GetStrikeoutSize() const { return m_strikeoutSize; }
    virtual int32_t GetStrikeoutPosition() const { return m_strikeoutPosition; }
    virtual int32_t GetUnderscoreSize() const { return m_underscoreSize; }
    virtual int32_t GetUnderscorePosition() const { return m_underscorePosition; }

protected:
    int32_t m_charset;  // 0 Shift_JIS, 1 EUC-JP, 2 UTF-8
    uint8_t m_size = 0; // pixel size of the last successful Open
    int32_t m_strikeoutSize = 0;
    int32_t m_strikeoutPosition = 0;
    int32_t m_underscoreSize = 0;
    int32_t m_underscorePosition = 0;
    bool m_lackedMemory = false;  // set by the back ends that can tell
};

}  // namespace velmora
