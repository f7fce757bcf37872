// A face that the game data holds only as "name_24.rft": a message layer's
// fonts, in the stage's order, serve it from the pre-rendered file, and its
// colour glyphs reach the atlas in their own colours.
#include <gtest/gtest.h>

#include <filesystem>

#include "stage/memory_renderer.h"
#include "resources/file_factory.h"
#include "resources/string_helpers.h"
#include "text/font_renderer.h"
#include "text/font_test_files.h"
#include "text/freetype_font.h"
#include "text/glyph_cache.h"
#include "text/rendered_font.h"
#include "text/rendered_font_file.h"
#include "text/rendered_font_files.h"
#include "text/system_font.h"

namespace velmora {
namespace {

// Every test runs from the fixture folder with the process-wide font tables empty, so faces,
// atlases and layouts from one test cannot reach another.
class RenderedFontAtlasTest : public ::testing::Test {
protected:
    // The fixture folder is the game folder: its files are loose game data.
    void SetUp() override {
        std::filesystem::current_path(std::string(VELMORA_FIXTURES) + "/text/rft");
        // Cleared after the move, so nothing cached under another folder is found for the same
        // names.
        Clear();
    }
    void TearDown() override {
        std::filesystem::current_path(m_oldFolder);
        Clear();
    }
    // These four tables are static and shared by all renderers and files, which is why a new
    // renderer alone would not start clean.
    static void Clear() {
        CGlyphCache::GetMap().clear();
        CFontRenderer::s_atlases.clear();
        CRenderedFontFile::s_unicodeFiles.clear();
        CSystemFont::s_installedFaces.clear();
    }

    // The font list is FreeType, then pre-rendered, then system, the order in which SetFont tries
    // them; m_fonts is kept so tests can check that the pre-rendered font, index 1, took the face.
    std::shared_ptr<CFontRenderer> MakeRenderer() {
        auto files = std::make_shared<CVelmoraPackFileFactory>();
        m_fonts = {MakeFreeTypeFont(files), std::make_shared<CRenderedFont>(test::MakePngJpegLoaders(), files),
                   std::make_shared<CSystemFont>()};
        return MakeFontRenderer(m_fonts, std::make_shared<CMemoryRenderer>(0, 0));
    }

    // Read when the fixture is built, before SetUp changes the folder, so TearDown restores the
    // caller's folder.
    std::filesystem::path m_oldFolder = std::filesystem::current_path();
    test::CCharsetScope m_charset{kCharsetShiftJis};
    CFontRenderer::FontList m_fonts;
};

TEST_F(RenderedFontAtlasTest, APreRenderedFaceFillsAtlasCellsWithItsImagesOwnPixels) {
    auto renderer = MakeRenderer();
    // SetFont reports failure as true, so false means a font took the face.
    ASSERT_FALSE(renderer->SetFont("name", 24, false, false));
    EXPECT_EQ(renderer->GetFont(), m_fonts[1]) << "FreeType finds no file \"name\"; the pre-rendered font takes it";

    const struct {
        uint16_t code;
        uint32_t entry;
    } kCases[] = {{'A', 268}, {0x82A0, 4 + 8 * (1 + 94 + 63 + 0x82A0 - 0x8140)}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        const std::shared_ptr<ISurface> image = test::DecodeEntry("name_24.rft", c.entry);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->GetFormat(), kFormatAlpha);
        const CFontRenderer::CClippedSurface cell = renderer->RenderChar(c.code, 0x000000, 0, 0);
        ASSERT_NE(cell.surface, nullptr);
        ASSERT_EQ(cell.rect.GetWidth(), image->GetWidth());
        ASSERT_EQ(cell.rect.GetHeight(), 24);
        int coloured = 0;
        for (int y = 0; y < image->GetHeight(); ++y) {
            // The cell is a rectangle inside a 4-byte-per-pixel atlas, so each row starts at the
            // rectangle's left edge times 4.
            const uint8_t* row = cell.surface->GetRow(y + int(cell.rect.GetTop())) + int(cell.rect.GetLeft()) * 4;
            ASSERT_EQ(std::memcmp(row, image->GetRow(y), size_t(image->GetWidth()) * 4), 0) << y;
            // Byte 2 is red (see the colour check below); a black text colour would leave it 0, so
            // red 200 can only come from the image.
            for (int x = 0; x < image->GetWidth(); ++x) coloured += row[x * 4 + 3] > 0 && row[x * 4 + 2] == 200;
        }
        EXPECT_GT(coloured, 10) << "a visible letter in the image's red, not the text colour";
    }
}

TEST_F(RenderedFontAtlasTest, GreyGlyphsTakeTheTextColourAndTheHeadersBars) {
    auto renderer = MakeRenderer();
    ASSERT_FALSE(renderer->SetFont("Sjis3", 16, false, false));
    ASSERT_EQ(renderer->GetFont(), m_fonts[1]);
    // Underline makes the renderer draw the bar whose rows the "rft3" header gives.
    renderer->SetStyle(CFontRenderer::FontUnderline);
    const std::shared_ptr<ISurface> image = test::DecodeEntry("Sjis3_16.rft", 268);
    ASSERT_NE(image, nullptr);
    const uint32_t color = 0x3050C0;
    const CFontRenderer::CClippedSurface cell = renderer->RenderChar('A', color, 0, 0);
    ASSERT_NE(cell.surface, nullptr);
    for (int y = 0; y < 16; ++y) {
        const uint8_t* row = cell.surface->GetRow(y + int(cell.rect.GetTop())) + int(cell.rect.GetLeft()) * 4;
        for (int x = 0; x < image->GetWidth(); ++x) {
            const bool bar = y == 14 || y == 15;  // UNDERSCORE_POSITION 14, UNDERSCORE_SIZE 2
            // Alpha is 255 on the bar; elsewhere it is the grey image's own value, which serves as
            // coverage.
            ASSERT_EQ(row[x * 4 + 3], bar ? 255 : image->GetRow(y)[x]) << x << "," << y;
            // Every pixel, even a transparent one, carries the text colour: 0x3050C0 is stored as
            // the bytes C0, 50, 30.
            EXPECT_EQ(row[x * 4] | row[x * 4 + 1] << 8 | row[x * 4 + 2] << 16, static_cast<int>(color));
        }
    }
}

}  // namespace
}  // namespace velmora
