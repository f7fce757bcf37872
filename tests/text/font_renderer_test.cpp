// The glyph renderer over a fake font with a 3 x 3 glyph: face selection,
// character codes, atlas shelves and pages, the cache, and every pixel rule
// of the body, outline, bars and shadow.
#include "text/font_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "stage/memory_renderer.h"
#include "graphics/surface.h"
#include "resources/string_helpers.h"
#include "text/glyph_cache.h"

namespace velmora {
namespace {

// Coverage of the fake glyph 'X': 3 x 3 at (1, 2) in a 5 x 6 cell.
const uint8_t kCoverage[9] = {255, 128, 0,  //
                              255, 255, 0,  //
                              0,   0,   64};
// The same shape as colour pixels (B, G, R, A) for 'C'.
const uint8_t kColorPixels[36] = {1, 2, 3, 255, 4, 5, 6, 128, 0, 0, 0, 0,  //
                                  7, 8, 9, 255, 1, 1, 1, 255, 0, 0, 0, 0,  //
                                  0, 0, 0, 0,   0, 0, 0, 0,   9, 9, 9, 64};

class CFakeFont : public CFont {
public:
    explicit CFakeFont(std::string face) : m_accepted(std::move(face)) {}

    bool Open(const std::string& face, int32_t charset, uint8_t size, bool bold, bool italic,
              bool monochrome) override {
        opened.push_back(face + "/" + std::to_string(size) + (bold ? "b" : "") + (italic ? "i" : "") +
                         (monochrome ? "m" : "") + (charset == 128 ? "" : "?"));
        if (face != m_accepted) return true;
        m_size = size;
        return false;
    }
    bool GetGlyph(uint16_t code, CGlyph& glyph) override {
        ++glyphs;
        glyph = CGlyph();
        glyph.cellWidth = 5;
        glyph.cellHeight = 6;
        switch (code) {
        case 'X':
        case 'C':
            glyph.left = 1;
            glyph.top = 2;
            glyph.width = glyph.rows = 3;
            glyph.format = code == 'X' ? kCoverage : kColor;
            glyph.pitch = code == 'X' ? 3 : 12;
            glyph.bits = code == 'X' ? velmora::kCoverage : kColorPixels;
            return false;
        case 0x20:
        case 0x3000:
            glyph.cellWidth = 4;
            return false;
        case 'W':  // wider than a page with any effect
            glyph.cellWidth = 510;
            return false;
        case 'P':
            glyph = pattern;
            return false;
        default:
            return true;
        }
    }
    void SetBars(int32_t underline, int32_t underlineSize, int32_t strikeout, int32_t strikeoutSize) {
        m_underscorePosition = underline;
        m_underscoreSize = underlineSize;
        m_strikeoutPosition = strikeout;
        m_strikeoutSize = strikeoutSize;
    }

    std::vector<std::string> opened;
    int glyphs = 0;
    CGlyph pattern;  // what 'P' gives

private:
    std::string m_accepted;
};

class FontRendererTest : public ::testing::Test {
protected:
    // The caches and the count of page bytes are the program's: each test
    // starts without what an earlier one left, and leaves none.
    void SetUp() override { ClearCaches(); }
    void TearDown() override { ClearCaches(); }
    static void ClearCaches() {
        CGlyphCache::GetMap().clear();
        CFontRenderer::s_atlases.clear();
        CFontRenderer::s_pageBytes = 0;
    }

    std::shared_ptr<CFontRenderer> MakeRenderer(int32_t charset = kCharsetShiftJis) {
        auto renderer = MakeFontRenderer({m_other, m_font}, m_graphics);
        renderer->SetCharset(charset);
        EXPECT_FALSE(renderer->SetFont("fake", 24, false, false));
        return renderer;
    }

    // Pixel (x, y) of the cell as 0xAARRGGBB.
    static uint32_t Pixel(const CFontRenderer::CClippedSurface& cell, int32_t x, int32_t y) {
        const uint8_t* p = cell.surface->GetRow(static_cast<int32_t>(cell.rect.GetTop()) + y) +
                           (static_cast<int32_t>(cell.rect.GetLeft()) + x) * 4;
        return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }

    std::shared_ptr<CFakeFont> m_other = std::make_shared<CFakeFont>("other");
    std::shared_ptr<CFakeFont> m_font = std::make_shared<CFakeFont>("fake");
    std::shared_ptr<CMemoryRenderer> m_graphics = std::make_shared<CMemoryRenderer>(0, 0);
};

TEST_F(FontRendererTest, TheFirstFontThatOpensTheFaceServesIt) {
    CFontRenderer renderer({m_other, m_font}, m_graphics);
    EXPECT_FALSE(renderer.SetFont("fake", 24, true, false));
    EXPECT_EQ(renderer.GetFont(), m_font);
    EXPECT_EQ(m_other->opened, std::vector<std::string>{"fake/24b"});
    EXPECT_EQ(renderer.GetStyle(), CFontRenderer::FontBold);

    // Refused by all: the request is stored, the font stays.
    renderer.SetStyle(renderer.GetStyle() | CFontRenderer::FontMonochrome | CFontRenderer::FontUnderline);
    EXPECT_TRUE(renderer.SetFont("missing", 300, false, true));
    EXPECT_EQ(renderer.GetFont(), m_font);
    EXPECT_EQ(renderer.GetFace(), "missing");
    EXPECT_EQ(renderer.GetStyle(), CFontRenderer::FontItalic | CFontRenderer::FontUnderline);
    // Sizes outside a byte are clamped alike for the fonts and for the renderer.
    EXPECT_EQ(renderer.GetSize(), 255);
    EXPECT_EQ(m_font->opened.back(), "missing/255i");
    EXPECT_TRUE(renderer.SetFont("missing", 0, false, false));
    EXPECT_EQ(renderer.GetSize(), 1);
    EXPECT_EQ(m_font->opened.back(), "missing/1");
}

TEST_F(FontRendererTest, CharacterCodesAfterTheCharset) {
    const struct { int32_t charset; const char* text; uint16_t code; } kCases[] = {
        {kCharsetShiftJis, "\x82\xA0\x82\xA2", 0x82A0}, {kCharsetShiftJis, "\xE0\x40", 0xE040},
        {kCharsetShiftJis, "\xB1", 0xB1},               {kCharsetShiftJis, "A\x82", 0x41},
        {kCharsetEucJp, "\xA4\xA2", 0xA4A2},            {kCharsetEucJp, "\x8E\xB1", 0x8EB1},
        {kCharsetEucJp, "\xA0", 0xA0},                  {kCharsetUtf8, "あい", 0x3042},
        {kCharsetUtf8, "a", 'a'},                       {kCharsetUtf8, "\xF0\x9F\x98\x80", 0xD83D},
        {kCharsetUtf8, "", 0},                          {kCharsetUtf8, "\xFF", 0xFFFD},
        {7, "A", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.charset << " " << c.text);
        CFontRenderer renderer({}, m_graphics);
        renderer.SetCharset(c.charset);
        EXPECT_EQ(renderer.GetCharCode(c.text), c.code);
    }
}

TEST_F(FontRendererTest, ShelvesLeaveARingAroundEachCellAndAFullPageStartsAnother) {
    auto atlas = MakeAtlas(m_graphics, 512, 512);
    EXPECT_EQ(CFontRenderer::s_pageBytes, 512 * 512 * 4);
    const auto first = atlas->Allocate(20, 30);
    const auto second = atlas->Allocate(500, 10);  // 22 + 502 > 512: the next shelf
    EXPECT_EQ(first.rect.GetLeft(), 1) << "a ring at the page's edge too";
    EXPECT_EQ(first.rect.GetTop(), 1);
    EXPECT_EQ(first.rect.GetRight(), 20);
    EXPECT_EQ(first.rect.GetBottom(), 30);
    EXPECT_EQ(second.rect.GetLeft(), 1);
    EXPECT_EQ(second.rect.GetTop(), 33);
    EXPECT_EQ(second.surface, first.surface);
    EXPECT_EQ(first.surface->GetFormat(), kFormatAlpha);

    const auto third = atlas->Allocate(8, 478);  // fits beside, its ring ending at the page's corner
    EXPECT_EQ(third.rect.GetLeft(), 503);
    EXPECT_EQ(third.rect.GetBottom(), 510);
    const auto fourth = atlas->Allocate(8, 478);  // no room beside; below would end past 512
    EXPECT_NE(fourth.surface, first.surface);
    EXPECT_EQ(fourth.rect.GetLeft(), 1);
    EXPECT_EQ(fourth.rect.GetTop(), 1);
    EXPECT_EQ(CFontRenderer::s_pageBytes, 2 * 512 * 512 * 4);
}

// A glyph drawn between pixels samples half a pixel past its cell. There it
// must find the cell's own edge wherever the cell lies (at the page's edge,
// or beside a neighbour): else the same text looks otherwise once its glyphs
// land elsewhere, as they do in a process that renders them in another order.
TEST_F(FontRendererTest, ACellsRingRepeatsItsEdgeWhereverItLies) {
    auto renderer = MakeRenderer();
    m_font->SetBars(0, 1, 5, 1);  // opaque rows that reach the cell's edges
    renderer->SetStyle(CFontRenderer::FontUnderline | CFontRenderer::FontStrikeout);
    renderer->SetShadow(1);
    for (const uint32_t color : {0x102030u, 0x405060u}) {  // the first at the page's corner, the next beside it
        const auto cell = renderer->RenderChar('X', color, 0x0000FF, 0);
        SCOPED_TRACE(::testing::Message() << "the cell at " << cell.rect.GetLeft() << ", " << cell.rect.GetTop());
        ASSERT_GE(cell.rect.GetLeft(), 1.0f);
        ASSERT_GE(cell.rect.GetTop(), 1.0f);
        const int32_t width = static_cast<int32_t>(cell.rect.GetWidth());
        const int32_t height = static_cast<int32_t>(cell.rect.GetHeight());
        for (int32_t y = -1; y <= height; ++y) {
            const int32_t inY = std::clamp(y, 0, height - 1);
            EXPECT_EQ(Pixel(cell, -1, y), Pixel(cell, 0, inY)) << "left, row " << y;
            EXPECT_EQ(Pixel(cell, width, y), Pixel(cell, width - 1, inY)) << "right, row " << y;
        }
        for (int32_t x = 0; x < width; ++x) {
            EXPECT_EQ(Pixel(cell, x, -1), Pixel(cell, x, 0)) << "top, column " << x;
            EXPECT_EQ(Pixel(cell, x, height), Pixel(cell, x, height - 1)) << "bottom, column " << x;
        }
    }
}

TEST_F(FontRendererTest, SizeClassesShareAtlases) {
    auto renderer = MakeRenderer();
    auto cellAt = [&](int32_t size) {
        EXPECT_FALSE(renderer->SetFont("fake", size, false, false));
        return renderer->RenderChar('X', 0xFFFFFF, 0, 0);
    };
    const auto at24 = cellAt(24), at31 = cellAt(31), at32 = cellAt(32);
    EXPECT_EQ(at24.surface, at31.surface);
    EXPECT_NE(at24.rect.GetLeft(), at31.rect.GetLeft());
    EXPECT_NE(at32.surface, at24.surface);
    EXPECT_EQ(CFontRenderer::s_atlases.size(), 2u);
}

TEST_F(FontRendererTest, ACharacterIsRenderedOnceForEveryLayer) {
    auto first = MakeRenderer(), second = MakeRenderer();
    const auto a = first->RenderChar('X', 0x102030, 0, 0);
    const auto b = second->RenderChar('X', 0x102030, 0, 0);
    EXPECT_EQ(m_font->glyphs, 1);
    EXPECT_EQ(a.surface, b.surface);
    EXPECT_EQ(a.rect.GetLeft(), b.rect.GetLeft());
    EXPECT_EQ(a.rect.GetTop(), b.rect.GetTop());
    second->RenderChar('X', 0x102031, 0, 0);  // another colour is another cell
    EXPECT_EQ(m_font->glyphs, 2);
    EXPECT_EQ(CGlyphCache::GetMap().size(), 2u);

    // The cache by its key: the face and seven values, style above the code.
    CGlyphCache::Key key{"fake", 24, 0, 0, 0x102030, 0, 0, 'X'};
    const CFontRenderer::CClippedSurface* found = CGlyphCache::Find(key);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->surface, a.surface);
    key.styleCode |= CFontRenderer::FontBold << 16;
    EXPECT_EQ(CGlyphCache::Find(key), nullptr);
    EXPECT_EQ(CGlyphCache::Get(key).surface, nullptr) << "an empty entry is made";
    EXPECT_EQ(CGlyphCache::GetMap().size(), 3u);
    CGlyphCache::GetMap().erase(key);

    // Failures are not cached: a later request tries again.
    EXPECT_EQ(first->RenderChar('?', 0, 0, 0).surface, nullptr);
    EXPECT_EQ(first->RenderChar('?', 0, 0, 0).surface, nullptr);
    EXPECT_EQ(m_font->glyphs, 4);
    EXPECT_EQ(first->RenderChar(0, 0, 0, 0).surface, nullptr);
    CFontRenderer fontless({m_font}, m_graphics);
    EXPECT_EQ(fontless.RenderChar('X', 0, 0, 0).surface, nullptr);
    EXPECT_EQ(m_font->glyphs, 4);
}

TEST_F(FontRendererTest, BodyWithoutEffectsIsTheColourWithTheCoverage) {
    auto renderer = MakeRenderer();
    const auto cell = renderer->RenderChar('X', 0x112233, 0, 0);
    ASSERT_NE(cell.surface, nullptr);
    EXPECT_EQ(cell.rect.GetWidth(), 5);
    EXPECT_EQ(cell.rect.GetHeight(), 6);
    EXPECT_EQ(Pixel(cell, 1, 2), 0xFF112233u);
    EXPECT_EQ(Pixel(cell, 2, 2), 0x80112233u);
    EXPECT_EQ(Pixel(cell, 3, 4), 0x40112233u);
    EXPECT_EQ(Pixel(cell, 0, 0), 0x00112233u) << "outside the box: the colour, transparent";
    EXPECT_EQ(Pixel(cell, 4, 5), 0x00112233u);

    const auto color = renderer->RenderChar('C', 0x112233, 0, 0);
    EXPECT_EQ(Pixel(color, 1, 2), 0xFF030201u) << "colour glyphs keep their own pixels";
    EXPECT_EQ(Pixel(color, 2, 2), 0x80060504u);
    EXPECT_EQ(Pixel(color, 0, 0), 0x00112233u);
}

TEST_F(FontRendererTest, OutlineSurroundsTheCoverage) {
    auto renderer = MakeRenderer();
    renderer->SetOutline(1);
    const auto cell = renderer->RenderChar('X', 0xFFFFFF, 0, 0x0000FF);
    EXPECT_EQ(cell.rect.GetWidth(), 7);
    EXPECT_EQ(cell.rect.GetHeight(), 8);
    // The glyph box now begins at (2, 3).
    EXPECT_EQ(Pixel(cell, 2, 3), 0xFFFFFFFFu) << "full coverage: the body, opaque";
    // 128 of 255 between outline 0x0000FF and body 0xFFFFFF, truncated: 0x80 each for red and green.
    EXPECT_EQ(Pixel(cell, 3, 3), 0xFF8080FFu);
    EXPECT_EQ(Pixel(cell, 1, 3), 0xFF0000FFu) << "next to full coverage: the outline, opaque";
    EXPECT_EQ(Pixel(cell, 4, 5), 0xFF4040FFu) << "coverage 64: mixed, opaque";
    EXPECT_EQ(Pixel(cell, 5, 6), 0x400000FFu) << "next to coverage 64 only: the outline at alpha 64";
    EXPECT_EQ(Pixel(cell, 0, 3), 0x000000FFu) << "two columns away: transparent";
}

// Scattered coverage, 7 x 5 with a spare byte per row.
const uint8_t kScattered[5][8] = {{0, 255, 0, 0, 17, 0, 0, 99},  //
                                  {0, 0, 0, 0, 0, 0, 200, 99},   //
                                  {90, 0, 0, 255, 0, 0, 0, 99},  //
                                  {0, 0, 0, 0, 0, 0, 0, 99},     //
                                  {0, 3, 0, 0, 0, 128, 0, 99}};

// Every pixel's alpha, and the outline's colour where the glyph has no
// coverage, against a search from each covered pixel and bar outward: the
// outline takes the strongest coverage within its square (Chebyshev distance
// w), bars counting whole rows at any column, even outside the cell.
TEST_F(FontRendererTest, OutlineTakesTheStrongestCoverageWithinItsSquare) {
    struct SBar { int32_t first, size; };
    const struct {
        const char* name;
        int32_t cellWidth, cellHeight, left, top;
        bool color;
        SBar underline, strikeout;  // size 0: none
    } kGlyphs[] = {
        {"coverage", 10, 9, 1, 2, false, {}, {}},
        {"colour", 10, 9, 1, 2, true, {}, {}},
        {"bitmap past the cell's right and bottom", 6, 5, 2, 3, false, {}, {}},
        {"bars above, inside and below the cell", 10, 9, 1, 2, false, {10, 3}, {-3, 1}},
    };
    uint8_t scatteredColor[5][8 * 4];
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8 * 4; ++x) scatteredColor[y][x] = static_cast<uint8_t>(x % 4 == 3 ? kScattered[y][x / 4] : x);
    const uint32_t kColor = 0x112233, kOutlineColor = 0x0000FF;
    for (const auto& glyph : kGlyphs) {
        for (const int32_t outline : {0, 1, 2, 7, 30, 250}) {
            SCOPED_TRACE(::testing::Message() << glyph.name << ", outline " << outline);
            CGlyphCache::GetMap().clear();  // glyphs of one code and key differ from case to case
            CFont::CGlyph& pattern = m_font->pattern;
            pattern.cellWidth = glyph.cellWidth;
            pattern.cellHeight = glyph.cellHeight;
            pattern.left = glyph.left;
            pattern.top = glyph.top;
            pattern.width = 7;
            pattern.rows = 5;
            pattern.format = glyph.color ? CFont::kColor : CFont::kCoverage;
            pattern.bits = glyph.color ? &scatteredColor[0][0] : &kScattered[0][0];
            pattern.pitch = glyph.color ? 8 * 4 : 8;
            m_font->SetBars(glyph.underline.first, glyph.underline.size, glyph.strikeout.first, glyph.strikeout.size);
            auto renderer = MakeRenderer();
            renderer->SetOutline(outline);
            renderer->SetStyle((glyph.underline.size ? CFontRenderer::FontUnderline : 0) |
                               (glyph.strikeout.size ? CFontRenderer::FontStrikeout : 0));

            // Fill the page so that the cell and its ring take its bottom right corner.
            const int32_t width = glyph.cellWidth + 2 * outline, height = glyph.cellHeight + 2 * outline;
            auto& atlas = CFontRenderer::s_atlases[24 / 8] = MakeAtlas(m_graphics, 512, 512);
            // The shelf above and the cell before it, each with its ring (a ring alone where one row is left).
            const int32_t above = 512 - (height + 2), before = 512 - (width + 2);
            if (above > 0) atlas->Allocate(510, above - 2);
            if (before > 0) atlas->Allocate(before - 2, height);
            const auto cell = renderer->RenderChar('P', kColor, 0, kOutlineColor);
            ASSERT_NE(cell.surface, nullptr);
            ASSERT_EQ(cell.rect.GetRight(), 510);
            ASSERT_EQ(cell.rect.GetBottom(), 510);

            auto isBar = [&](int32_t y) {
                for (const SBar& bar : {glyph.underline, glyph.strikeout})
                    if (y >= bar.first && y < bar.first + bar.size) return true;
                return false;
            };
            auto coverage = [&](int32_t x, int32_t y) {
                const int32_t gx = x - glyph.left - outline, gy = y - glyph.top - outline;
                return gx < 0 || gy < 0 || gx >= 7 || gy >= 5 ? 0 : int32_t{kScattered[gy][gx]};
            };
            auto reach = [&](int32_t x, int32_t y) {
                for (const SBar& bar : {glyph.underline, glyph.strikeout})
                    if (bar.size > 0 && bar.first <= y + outline && bar.first + bar.size - 1 >= y - outline) return 255;
                int32_t most = 0;
                for (int32_t gy = 0; gy < 5; ++gy)
                    for (int32_t gx = 0; gx < 7; ++gx)
                        if (std::abs(glyph.left + outline + gx - x) <= outline &&
                            std::abs(glyph.top + outline + gy - y) <= outline)
                            most = std::max(most, int32_t{kScattered[gy][gx]});
                return most;
            };
            int mismatches = 0;
            for (int32_t y = 0; y < height && mismatches < 5; ++y) {
                for (int32_t x = 0; x < width && mismatches < 5; ++x) {
                    const uint32_t pixel = Pixel(cell, x, y);
                    const int32_t a = coverage(x, y);
                    uint32_t expected = pixel & 0xFFFFFF;
                    if (isBar(y)) expected = 0xFF000000u | kColor;
                    else if (a > 0) expected |= uint32_t(outline > 0 ? 255 : a) << 24;
                    else if (outline > 0) expected = uint32_t(reach(x, y)) << 24 | kOutlineColor;
                    if (pixel != expected) {
                        ++mismatches;
                        ADD_FAILURE() << "at (" << x << ", " << y << "): " << std::hex << pixel << " for " << expected;
                    }
                }
            }
        }
    }
}

TEST_F(FontRendererTest, ShadowLiesUnderTheDrawing) {
    auto renderer = MakeRenderer();
    renderer->SetShadow(2);
    const auto cell = renderer->RenderChar('X', 0xFFFFFF, 0x00FF00, 0);
    EXPECT_EQ(cell.rect.GetWidth(), 7);
    EXPECT_EQ(cell.rect.GetHeight(), 8);
    EXPECT_EQ(Pixel(cell, 3, 5), 0xFF00FF00u) << "the body at (1, 3) casts onto a transparent (3, 5)";
    EXPECT_EQ(Pixel(cell, 1, 2), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(cell, 2, 3), 0xFFFFFFFFu) << "an opaque target keeps its colour";
    EXPECT_EQ(Pixel(cell, 4, 4), 0x8000FF00u) << "the 128 pixel's shadow on transparent: alpha 128";
    // The 64 pixel at (3, 4) cast its own shadow before its row took the shadow of (1, 2).
    EXPECT_EQ(Pixel(cell, 5, 6), 0x4000FF00u);
    EXPECT_EQ(Pixel(cell, 3, 4), 0xFF40FF40u) << "white at 64 over opaque green";
}

TEST_F(FontRendererTest, SpacesStayTransparentUnlessABarCrossesThem) {
    auto renderer = MakeRenderer();
    m_font->SetBars(4, 1, 1, 2);
    for (uint16_t code : {uint16_t{0x20}, uint16_t{0x3000}}) {
        const auto cell = renderer->RenderChar(code, 0xABCDEF, 0, 0);
        ASSERT_NE(cell.surface, nullptr);
        EXPECT_EQ(cell.rect.GetWidth(), 4);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(cell, x, y), 0u);
    }
    renderer->SetStyle(CFontRenderer::FontUnderline);
    const auto underlined = renderer->RenderChar(0x20, 0xABCDEF, 0, 0);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(Pixel(underlined, x, 4), 0xFFABCDEFu);
        EXPECT_EQ(Pixel(underlined, x, 3) >> 24, 0u);
    }
    // With an outline the bars keep their rows, and the rows beside them take outline.
    renderer->SetStyle(CFontRenderer::FontStrikeout);
    renderer->SetOutline(1);
    const auto struck = renderer->RenderChar('X', 0xABCDEF, 0, 0x123456);
    EXPECT_EQ(Pixel(struck, 0, 1), 0xFFABCDEFu);
    EXPECT_EQ(Pixel(struck, 6, 2), 0xFFABCDEFu);
    EXPECT_EQ(Pixel(struck, 0, 0), 0xFF123456u);
    EXPECT_EQ(Pixel(struck, 0, 3), 0xFF123456u);
}

TEST_F(FontRendererTest, ACellLargerThanAPageIsNotDrawn) {
    auto renderer = MakeRenderer();
    EXPECT_NE(renderer->RenderChar('W', 0, 0, 0).surface, nullptr) << "510 wide fits";
    renderer->SetOutline(2);
    EXPECT_EQ(renderer->RenderChar('W', 0, 0, 0).surface, nullptr);
    renderer->SetOutline(0);
    renderer->SetShadow(-3);
    EXPECT_EQ(renderer->RenderChar('X', 0, 0, 0).surface, nullptr) << "a negative effect width";
    EXPECT_EQ(CFontRenderer::s_pageBytes, 512 * 512 * 4);
}

}  // namespace
}  // namespace velmora
