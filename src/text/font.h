// The font back ends a message layer's glyph renderer tries in turn: outline
// fonts from files, pre-rendered font files and the system's fonts. Until the
// text subsystem draws glyphs they only keep what they are built with, so no
// back end can offer a glyph.
#pragma once
#include <memory>

namespace velmora {

class CFileFactory;
class CImageLoaders;

class CFont {
public:
    virtual ~CFont() = default;
};

// Outline fonts opened through the file factory.
class CFreeTypeFont : public CFont {
public:
    explicit CFreeTypeFont(std::shared_ptr<CFileFactory> fileFactory) : m_fileFactory(std::move(fileFactory)) {}

private:
    std::shared_ptr<CFileFactory> m_fileFactory;
};

// Pre-rendered ".rft" fonts, whose glyph images the image loaders decode.
class CRenderedFont : public CFont {
public:
    CRenderedFont(std::shared_ptr<CImageLoaders> imageLoaders, std::shared_ptr<CFileFactory> fileFactory)
        : m_imageLoaders(std::move(imageLoaders)), m_fileFactory(std::move(fileFactory)) {}

private:
    std::shared_ptr<CImageLoaders> m_imageLoaders;
    std::shared_ptr<CFileFactory> m_fileFactory;
};

// The fonts installed on the system.
class CSystemFont : public CFont {};

}  // namespace velmora
