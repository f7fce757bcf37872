// Fonts whose glyphs were rendered in advance into ".rft" files of the game
// data. Until that reader exists no face opens, so the glyph renderer goes
// on to the system fonts.
#pragma once
#include <memory>

#include "text/font.h"

namespace velmora {

class CFileFactory;
class CImageLoaders;

class CRenderedFont : public CFont {
public:
    CRenderedFont(std::shared_ptr<CImageLoaders> loaders, std::shared_ptr<CFileFactory> files)
        : m_loaders(std::move(loaders)), m_files(std::move(files)) {}

    [[nodiscard]] bool Open(const std::string&, int32_t, uint8_t, bool, bool, bool) override { return true; }
    [[nodiscard]] bool GetGlyph(uint16_t, CGlyph&) override { return true; }

private:
    std::shared_ptr<CImageLoaders> m_loaders;  // decode the glyph images
    std::shared_ptr<CFileFactory> m_files;     // open the ".rft" files
};

}  // namespace velmora
