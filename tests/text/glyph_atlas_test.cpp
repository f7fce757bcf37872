// A message layer's fonts as the stage orders them, drawing あ in the
// default face "ＭＳ ゴシック" at 24 pixels from the installed CJK font into
// an atlas page; the page is also written as a PNG to look at.
#include <gtest/gtest.h>

#include <cstdio>

#include "graphics/png.h"
#include "stage/memory_renderer.h"
#include "resources/file_factory.h"
#include "resources/string_helpers.h"
#include "text/font_renderer.h"
#include "text/font_test_files.h"
#include "text/freetype_font.h"
#include "text/glyph_cache.h"
#include "text/rendered_font.h"
#include "text/system_font.h"

namespace velmora {
namespace {

// The page picture goes to the build tree and is overwritten on each run.
const char kPagePicture[] = VELMORA_BINARY_DIR "/tests/text/atlas_page_hiragana_a.png";

TEST(GlyphAtlasTest, HiraganaAInTheDefaultFaceComesFromTheInstalledCjkFont) {
    // The process charset is Shift_JIS for the whole test and goes back when the scope ends.
    test::CCharsetScope charset(kCharsetShiftJis);
    // The installed faces, glyph cache and atlases are process-wide, so they are emptied first;
    // otherwise an earlier test's faces or pages could serve this one. They are emptied again at
    // the end.
    CSystemFont::s_installedFaces.clear();
    CGlyphCache::GetMap().clear();
    CFontRenderer::s_atlases.clear();

    auto files = std::make_shared<CVelmoraPackFileFactory>();
    // The fonts are tried in this order, so the system font is reached only after the FreeType and
    // pre-rendered fonts find no file for the face.
    const CFontRenderer::FontList fonts{MakeFreeTypeFont(files), std::make_shared<CRenderedFont>(nullptr, files),
                                        std::make_shared<CSystemFont>()};
    auto renderer = MakeFontRenderer(fonts, std::make_shared<CMemoryRenderer>(0, 0));
    ASSERT_FALSE(renderer->SetFont(test::kGothicShiftJis, 24, false, false));
    EXPECT_EQ(renderer->GetFont(), fonts[2]) << "no game-data or pre-rendered file: the system font serves it";

    // The two Shift_JIS bytes become one code, lead byte high: 0x82 and 0xA0 give 0x82A0.
    const uint16_t code = renderer->GetCharCode("\x82\xA0");  // あ
    ASSERT_EQ(code, 0x82A0);
    const uint32_t color = 0x3050C0;
    const CFontRenderer::CClippedSurface cell = renderer->RenderChar(code, color, 0, 0);
    ASSERT_NE(cell.surface, nullptr);
    // The first glyph on a fresh page sits kRing pixels in from its top-left corner.
    EXPECT_EQ(cell.rect.GetLeft(), CFontRenderer::CAtlas::kRing);
    EXPECT_EQ(cell.rect.GetTop(), CFontRenderer::CAtlas::kRing);
    EXPECT_EQ(cell.rect.GetHeight(), 24);
    const int32_t left = static_cast<int32_t>(cell.rect.GetLeft()), top = static_cast<int32_t>(cell.rect.GetTop());

    // The same glyph straight from a system font of the same face.
    CSystemFont reference;
    // The reference font renders the same face and size, so each atlas pixel can be checked
    // against its coverage.
    ASSERT_FALSE(reference.Open(test::kGothicShiftJis, CFont::kShiftJisCharset, 24, false, false, false));
    CFont::CGlyph glyph;
    ASSERT_FALSE(reference.GetGlyph(code, glyph));
    ASSERT_GT(glyph.width, 15);
    EXPECT_EQ(cell.rect.GetWidth(), glyph.cellWidth);
    int covered = 0;
    for (int y = 0; y < 24; ++y) {
        // Pixels are 4 bytes, so the cell's left edge is left * 4 bytes into the row.
        const uint8_t* row = cell.surface->GetRow(top + y) + left * 4;
        for (int x = 0; x < glyph.cellWidth; ++x) {
            const int gx = x - glyph.left, gy = y - glyph.top;
            const bool inside = gx >= 0 && gy >= 0 && gx < glyph.width && gy < glyph.rows;
            const uint8_t coverage = inside ? glyph.bits[gy * glyph.pitch + gx] : 0;
            const uint8_t* pixel = row + x * 4;
            ASSERT_EQ(pixel[3], coverage) << x << "," << y;
            // The bytes run blue, green, red, then alpha. For 0x3050C0 that is C0, 50, 30, and
            // every pixel carries it, even where alpha is 0.
            EXPECT_EQ(pixel[0] | pixel[1] << 8 | pixel[2] << 16, static_cast<int>(color));
            // Only fully covered pixels count toward a visible character.
            covered += coverage == 255;
        }
    }
    EXPECT_GT(covered, 20) << "a visible character";

    CPng::SBuffer png;
    png.capacity = 4096;
    png.data = std::make_unique<uint8_t[]>(png.capacity);
    ASSERT_FALSE(CPng().Save(*cell.surface, png, -1));
    std::FILE* out = std::fopen(kPagePicture, "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::fwrite(png.data.get(), 1, png.size, out), png.size);
    std::fclose(out);

    CSystemFont::s_installedFaces.clear();
    CGlyphCache::GetMap().clear();
    CFontRenderer::s_atlases.clear();
}

}  // namespace
}  // namespace velmora
