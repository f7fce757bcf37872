// The glyph renderer of one message-layer set: it selects a face from its
// fonts, reads character codes out of text, and renders each character once
// into a cell of a shared 512 x 512 atlas page with its outline, shadow and
// bars baked in. Cells stay in the process-wide glyph cache.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "resources/geometry.h"
#include "text/font.h"

namespace velmora {

class CFile;
class CImageLoaders;
class IGraphicsRenderer;
class ISurface;

class CFontRenderer {
public:
    using FontList = std::vector<std::shared_ptr<CFont>>;
    // Style bits; the text blocks set underline and strike-out directly.
    enum : uint8_t { FontBold = 0x01, FontItalic = 0x02, FontMonochrome = 0x04, FontUnderline = 0x08,
                     FontStrikeout = 0x10 };
    static constexpr int32_t kPageSize = 512;

    // A cell of an atlas page: the page and the cell's rectangle in it. An
    // empty one has no surface and a zero rectangle; copies share the page.
    class CClippedSurface {
    public:
        CClippedSurface() = default;
        CClippedSurface(std::shared_ptr<ISurface> surface, const FloatRect& rect)
            : surface(std::move(surface)), rect(rect) {}
        virtual ~CClippedSurface() = default;
        CClippedSurface(const CClippedSurface&) = default;
        CClippedSurface& operator=(const CClippedSurface&) = default;

        std::shared_ptr<ISurface> surface;
        FloatRect rect;
    };

    // Pages of one size class, filled shelf by shelf; a full page is
    // followed by a new one. Each cell lies inside a ring of one pixel that
    // is its own, also at the page's edges: a glyph drawn between pixels
    // samples half a pixel past its cell, and must find there what it would
    // wherever the cell lies, not a neighbour, a gap or the page's edge.
    class CAtlas {
    public:
        static constexpr int32_t kRing = 1;  // pixels around each cell

        CAtlas(std::shared_ptr<IGraphicsRenderer> renderer, int32_t width, int32_t height);  // makes the first page
        virtual ~CAtlas() = default;
        // A cell of w x h on the current page, its ring left clear. The cell
        // and its ring must fit on a page.
        CClippedSurface Allocate(int32_t w, int32_t h);
        const std::shared_ptr<ISurface>& GetSurface() const { return m_surface; }

    private:
        void NewPage();

        std::shared_ptr<IGraphicsRenderer> m_renderer;
        int32_t m_width;
        int32_t m_height;
        std::shared_ptr<ISurface> m_surface;  // the current page; older ones live on in their cells
        int32_t m_rowHeight = 0;              // the tallest cell of the current shelf, with its ring
        int32_t m_x = 0;                      // where the next cell's ring goes
        int32_t m_y = 0;                      // top of the current shelf
    };

    CFontRenderer(FontList fonts, std::shared_ptr<IGraphicsRenderer> renderer);
    virtual ~CFontRenderer() = default;

    // Stores the face, size (clamped to 1..255) and style even when it fails;
    // the first font that opens the face serves it. True when none does.
    [[nodiscard]] bool SetFont(const std::string& face, int32_t size, bool bold, bool italic);
    // Whether a font failed the last SetFont's face for want of memory: with
    // it the face might have opened.
    bool FaceLackedMemory() const { return m_faceLackedMemory; }
    // The code of the character that starts at text (NUL-terminated), in the
    // renderer's charset: a double-byte code, a byte, or the UTF-16 unit of a
    // UTF-8 character (its high surrogate beyond U+FFFF).
    uint16_t GetCharCode(const char* text) const;
    // The character's cell with its effects; colours are 0xRRGGBB. Empty
    // without a font, for code 0, when the font has no such glyph, or when
    // the cell and its ring would not fit on a page.
    CClippedSurface RenderChar(uint16_t code, uint32_t color, uint32_t shadowColor, uint32_t outlineColor);

    const FontList& GetFonts() const { return m_fonts; }
    const std::shared_ptr<CFont>& GetFont() const { return m_font; }
    int32_t GetCharset() const { return m_charset; }
    void SetCharset(int32_t charset) { m_charset = charset; }
    const std::string& GetFace() const { return m_face; }
    int32_t GetSize() const { return m_size; }
    int32_t GetShadow() const { return m_shadow; }
    void SetShadow(int32_t shadow) { m_shadow = shadow; }
    int32_t GetOutline() const { return m_outline; }
    void SetOutline(int32_t outline) { m_outline = outline; }
    uint8_t GetStyle() const { return m_style; }
    void SetStyle(uint8_t style) { m_style = style; }

    // Writes the glyph cache as files: its pages as prefix + number + ".png",
    // numbered in cache order, and its entries as prefix + "index.dat". Every
    // file is written beside its target first, and all of them replace the
    // old ones only once each was written whole, so a failed save leaves the
    // old set. charset is the prefix's charset kind.
    static void SaveFontCache(const std::string& prefix, int32_t charset);
    // Reads such a set through file into the glyph cache, an entry replacing
    // one of the same key. Pages are read from 0 up to the first that does
    // not open or decode; entries whose page is missing or whose rectangle
    // lies outside it are skipped, and reading stops where the data ends or
    // after kMaxIndexEntries entries (the glyphs beyond are rendered when
    // needed): an entry of some 50 bytes takes a hundred and more in memory.
    static void LoadFontCache(const std::string& prefix, const std::shared_ptr<CFile>& file,
                              const std::shared_ptr<IGraphicsRenderer>& renderer,
                              const std::shared_ptr<CImageLoaders>& loaders);
    static constexpr uint32_t kMaxIndexEntries = 1u << 18;

    // Atlases by size class (pixel size / 8), shared by every renderer.
    static std::unordered_map<int32_t, std::shared_ptr<CAtlas>> s_atlases;
    static int32_t s_pageBytes;  // bytes of every atlas page made

private:
    FontList m_fonts;  // in the order they are tried
    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<CFont> m_font;  // the font that accepted the current face
    int32_t m_charset;
    std::string m_face;
    bool m_faceLackedMemory = false;
    int32_t m_size = 0;
    int32_t m_shadow = 0;   // offset, pixels
    int32_t m_outline = 0;  // width, pixels
    uint8_t m_style = 0;
};

std::shared_ptr<CFontRenderer> MakeFontRenderer(CFontRenderer::FontList fonts,
                                                std::shared_ptr<IGraphicsRenderer> renderer);
std::shared_ptr<CFontRenderer::CAtlas> MakeAtlas(std::shared_ptr<IGraphicsRenderer> renderer, int32_t width,
                                                 int32_t height);

}  // namespace velmora
