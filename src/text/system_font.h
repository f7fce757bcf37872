// Fonts installed on the system, through the GDI font calls: the third back
// end a glyph renderer tries. Faces are the installed family names (and the
// Windows face names that stand for them) in the font's charset.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "platform/gdi_font.h"
#include "text/font.h"

namespace velmora {

class CSystemFont : public CFont {
public:
    CSystemFont();            // takes the screen's drawing context; lists the installed faces once
    ~CSystemFont() override;  // ReleaseFont, and gives the drawing context back

    // A face that is not installed draws in the nearest installed one, as
    // Windows' font mapper chooses it, unless it names a font file (the
    // game's own, which is missing or broken then). Fails for such a name and
    // with EUC-JP; the font held before is released either way.
    [[nodiscard]] bool Open(const std::string& face, int32_t charset, uint8_t size, bool bold, bool italic,
                            bool monochrome) override;
    // Open's font-making part for a name in UTF-16, installed or a Windows
    // face that an installed family stands for: the one road by which every
    // face of the system, the engine's own widgets' too, is made.
    [[nodiscard]] bool OpenName(const std::u16string& face, int32_t charset, uint8_t size, bool bold, bool italic,
                                bool monochrome);
    // Fails for a character without pixels, except that spaces get their
    // advance and no bitmap.
    [[nodiscard]] bool GetGlyph(uint16_t code, CGlyph& glyph) override;

    int32_t GetAscent() const { return m_ascent; }

    // Installed family names in the engine charset, filled by the first system font.
    static std::set<std::string>& s_installedFaces;
    static platform::HFONT s_selectedFont;  // last selected by any system font
    static platform::HFONT s_originalFont;  // what the drawing context held before the first selection

private:
    void SelectFont();
    void ReleaseFont();

    platform::HDC m_dc = nullptr;
    platform::HFONT m_font = nullptr;
    bool m_monochrome = false;
    int32_t m_ascent = 0;
    int32_t m_halfSpaceAdvance = 0;  // the average character width
    int32_t m_fullSpaceAdvance = 0;  // twice that
    std::unique_ptr<uint8_t[]> m_buffer;  // glyph bitmaps; only grows between releases
    int32_t m_bufferSize = 0;
};

// GDI's 65 grey levels (0..64) as coverage bytes in place: 4 v below 64, else 255.
void ExpandGrayLevels(uint8_t* bits, int32_t width, int32_t rows, int32_t pitch);

}  // namespace velmora
