// Fonts whose glyphs were rendered in advance: one ".rft" file per face and
// pixel size in the game data, named face + "_" + size + ".rft". Each glyph
// is an image of the whole character cell, grey coverage or 32-bit colour.
#pragma once
#include <memory>
#include <string>

#include "text/font.h"

namespace velmora {

class CFileFactory;
class CImageLoaders;
class ISurface;

class CRenderedFont : public CFont {
public:
    CRenderedFont(std::shared_ptr<CImageLoaders> loaders, std::shared_ptr<CFileFactory> files);
    ~CRenderedFont() override;

    // Opens the file of face and size; charset, bold, italic and monochrome
    // are not used, so a pre-rendered face has no synthetic styles. The bars
    // come from an "rft3" header, else are 0. True when there is no such
    // file or it holds neither a header nor an "A".
    [[nodiscard]] bool Open(const std::string& face, int32_t charset, uint8_t size, bool bold, bool italic,
                            bool monochrome) override;
    // The decoded image as a bitmap filling the cell. A space the file lacks
    // is made up as an empty cell; any other missing or undecodable glyph,
    // or one whose image is grey in a colour font or the reverse, fails.
    [[nodiscard]] bool GetGlyph(uint16_t code, CGlyph& glyph) override;

    const std::string& GetFileName() const { return m_fileName; }  // empty before the first successful Open
    bool IsColor32() const { return m_color32; }

private:
    // code in the file's layout: Shift_JIS codes or UTF-16 units. False when
    // the character has no code there.
    [[nodiscard]] bool ToFileCode(uint16_t code, uint16_t& fileCode) const;
    // The made-up cell of a space the file has no glyph for; true for other codes.
    [[nodiscard]] bool MakeUpSpace(uint16_t code, CGlyph& glyph) const;

    std::shared_ptr<CImageLoaders> m_loaders;  // decode the glyph images
    std::shared_ptr<CFileFactory> m_files;     // open the ".rft" files
    std::string m_fileName;                    // of the open face and size
    bool m_color32 = false;                    // the images are B, G, R, A
    bool m_unicode = false;                    // the file's codes are UTF-16 units
    std::shared_ptr<ISurface> m_surface;       // decoding target, reused for every glyph
};

}  // namespace velmora
