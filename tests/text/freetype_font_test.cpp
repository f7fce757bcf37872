// FreeType fonts from game-data files: shared faces, cell metrics, code
// conversion, styles, and the faces and glyphs FreeType cannot read.
#include "text/freetype_font.h"

#include <gtest/gtest.h>

#include "allocation_refusal.h"
#include "resources/string_helpers.h"
#include "text/font_test_files.h"

namespace velmora {
namespace {

using test::kDejaVuSans;
using test::kMetricsFont;

class FreeTypeFontTest : public ::testing::Test {
protected:
    // The faces are the process's: each test starts, and leaves, with none
    // (another suite's, left open, would serve a face without reading it).
    void SetUp() override { CFreeTypeFont::s_faces.clear(); }
    void TearDown() override { CFreeTypeFont::s_faces.clear(); }

    std::shared_ptr<CFreeTypeFont> MakeFont(int32_t charset) {
        auto font = MakeFreeTypeFont(m_files);
        font->SetCharset(charset);
        return font;
    }

    std::shared_ptr<test::CCountingFileFactory> m_files = std::make_shared<test::CCountingFileFactory>();
};

TEST_F(FreeTypeFontTest, CellMetricsInIntegers) {
    auto font = MakeFont(kCharsetShiftJis);
    ASSERT_FALSE(font->Open(kMetricsFont, CFont::kShiftJisCharset, 24, false, false, false));
    EXPECT_EQ(font->GetSize(), 24);
    EXPECT_EQ(font->GetAscent(), 21);
    EXPECT_EQ(font->GetUnderscoreSize(), 1);
    EXPECT_EQ(font->GetUnderscorePosition(), 22);
    EXPECT_EQ(font->GetStrikeoutSize(), 1);
    EXPECT_EQ(font->GetStrikeoutPosition(), 14);

    // At 1 pixel the underline would start below the cell: it ends at the cell's bottom.
    ASSERT_FALSE(font->Open(kMetricsFont, CFont::kShiftJisCharset, 1, false, false, false));
    EXPECT_EQ(font->GetUnderscoreSize(), 1);
    EXPECT_EQ(font->GetUnderscorePosition(), 0);
}

TEST_F(FreeTypeFontTest, AFaceIsReadOncePerProcessAndShared) {
    auto first = MakeFont(kCharsetShiftJis);
    ASSERT_FALSE(first->Open(kMetricsFont, 128, 24, false, false, false));
    EXPECT_EQ(m_files->opens, 1);
    ASSERT_FALSE(first->Open(kMetricsFont, 128, 24, false, false, false));
    EXPECT_EQ(m_files->opens, 1);
    {
        auto second = MakeFont(kCharsetShiftJis);
        ASSERT_FALSE(second->Open(kMetricsFont, 128, 40, true, false, false));
        EXPECT_EQ(m_files->opens, 1) << "the second font takes the face from the map";
        ASSERT_EQ(CFreeTypeFont::s_faces.size(), 1u);
        EXPECT_EQ(CFreeTypeFont::s_faces.begin()->second->useCount, 2);

        // Two sizes on one face: each font gets its own size back.
        CFont::CGlyph large, small;
        ASSERT_FALSE(second->GetGlyph('A', large));
        ASSERT_FALSE(first->GetGlyph('A', small));
        EXPECT_EQ(large.cellHeight, 40);
        EXPECT_EQ(small.cellHeight, 24);
    }
    EXPECT_EQ(CFreeTypeFont::s_faces.begin()->second->useCount, 1);
    first.reset();
    EXPECT_TRUE(CFreeTypeFont::s_faces.empty()) << "the last font object takes the face's entry with it";
}

TEST_F(FreeTypeFontTest, CodesReachTheirCharacters) {
    // The fixture's glyphs: 'A' a 400-unit box, U+FF71 200 units, U+3042 800 units
    // (9.6, 4.8 and 19.2 pixels at 24).
    const struct {
        int32_t charset;
        uint16_t code;
        int32_t width;  // of the bitmap; boxes straddle pixel edges unhinted
        int32_t advance;
    } kCases[] = {
        {kCharsetShiftJis, 0x41, 11, 12},   {kCharsetShiftJis, 0xB1, 6, 12},   {kCharsetShiftJis, 0x82A0, 21, 24},
        {kCharsetUtf8, 0x3042, 21, 24},     {kCharsetUtf8, 0xFF71, 6, 12},     {kCharsetEucJp, 0xA4A2, 21, 24},
        {kCharsetEucJp, 0x8EB1, 6, 12},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "charset " << c.charset << " code " << std::hex << c.code);
        auto font = MakeFont(c.charset);
        ASSERT_FALSE(font->Open(kMetricsFont, 128, 24, false, false, false));
        CFont::CGlyph glyph;
        ASSERT_FALSE(font->GetGlyph(c.code, glyph));
        EXPECT_EQ(glyph.format, CFont::kCoverage);
        EXPECT_NEAR(glyph.width, c.width, 1);
        EXPECT_EQ(glyph.cellWidth, c.advance);
        EXPECT_EQ(glyph.cellHeight, 24);
        // Boxes stand on the baseline and are 700 units high.
        EXPECT_NEAR(glyph.top, 21 - 17, 1);
        EXPECT_NEAR(glyph.rows, 17, 1);
        ASSERT_NE(glyph.bits, nullptr);
        const int middle = (glyph.rows / 2) * glyph.pitch + glyph.width / 2;
        EXPECT_EQ(glyph.bits[middle], 255);
    }
}

TEST_F(FreeTypeFontTest, ACharacterWithoutAGlyphIsAnEmptyCell) {
    auto font = MakeFont(kCharsetUtf8);
    CFont::CGlyph glyph;
    EXPECT_TRUE(font->GetGlyph('A', glyph)) << "no face yet";
    ASSERT_FALSE(font->Open(kMetricsFont, 128, 24, false, false, false));
    ASSERT_FALSE(font->GetGlyph('A', glyph));
    ASSERT_FALSE(font->GetGlyph(0x4E00, glyph));  // not in the face: its empty missing glyph
    EXPECT_EQ(glyph.bits, nullptr);
    EXPECT_EQ(glyph.width, 0);
    EXPECT_EQ(glyph.cellHeight, 24);
    ASSERT_FALSE(font->GetGlyph(' ', glyph));
    EXPECT_EQ(glyph.width, 0);
    EXPECT_EQ(glyph.cellWidth, 6);
}

TEST_F(FreeTypeFontTest, BoldAndItalicWidenTheBitmap) {
    CFont::CGlyph plain, bold, italic;
    auto font = MakeFont(kCharsetUtf8);
    ASSERT_FALSE(font->Open(kMetricsFont, 128, 24, false, false, false));
    ASSERT_FALSE(font->GetGlyph('A', plain));
    const int32_t plainWidth = plain.width;
    ASSERT_FALSE(font->Open(kMetricsFont, 128, 24, true, false, false));
    ASSERT_FALSE(font->GetGlyph('A', bold));
    EXPECT_GT(bold.width, plainWidth);
    ASSERT_FALSE(font->Open(kMetricsFont, 128, 24, false, true, false));
    ASSERT_FALSE(font->GetGlyph('A', italic));
    // The box leans right by 0.375 of its 17-pixel height.
    EXPECT_NEAR(italic.width, plainWidth + 6, 1);
}

TEST_F(FreeTypeFontTest, FilesThatAreNoFaceFailAndLeaveNothing) {
    auto font = MakeFont(kCharsetUtf8);
    ASSERT_FALSE(font->Open(kMetricsFont, 128, 24, false, false, false));
    const std::string notAFont = std::string(VELMORA_FIXTURES) + "/text/make_metrics_font.py";
    for (const std::string& name : {std::string("no such file.ttf"), notAFont, std::string()}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(font->Open(name, 128, 30, false, false, false));
        EXPECT_EQ(CFreeTypeFont::s_faces.count(name), 0u);
    }
    EXPECT_EQ(font->GetSize(), 24) << "the previous face stays";
    CFont::CGlyph glyph;
    ASSERT_FALSE(font->GetGlyph('A', glyph));
    EXPECT_EQ(glyph.cellHeight, 24);
}

// Faces FreeType opens but that draw no glyph here fail as no face does, so
// that the next font, else the default face, draws their text: bitmap
// strikes alone (even at their own size, which no cell request reaches),
// and outlines all empty beside SVG pictures. Nothing of them is kept.
TEST_F(FreeTypeFontTest, FacesThatDrawNoGlyphFailAsNoFace) {
    auto font = MakeFont(kCharsetUtf8);
    ASSERT_FALSE(font->Open(kMetricsFont, 128, 20, false, false, false));
    const std::string fixtures = std::string(VELMORA_FIXTURES) + "/text/";
    const struct { const char* file; uint8_t size; } kCases[] = {
        {"bitmap_strikes.ttf", 24}, {"bitmap_strikes.ttf", 16}, {"svg_pictures.ttf", 24}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.file << " at " << int{c.size});
        EXPECT_TRUE(font->Open(fixtures + c.file, 128, c.size, false, false, false));
        EXPECT_FALSE(font->LackedMemory());
        EXPECT_EQ(CFreeTypeFont::s_faces.count(fixtures + c.file), 0u);
    }
    EXPECT_EQ(font->GetSize(), 20) << "the previous face stays";
    CFont::CGlyph glyph;
    ASSERT_FALSE(font->GetGlyph('A', glyph));
    EXPECT_GT(glyph.width, 0);
}

TEST_F(FreeTypeFontTest, AnInstalledDebianFaceRenders) {
    auto font = MakeFont(kCharsetUtf8);
    ASSERT_FALSE(font->Open(kDejaVuSans, 128, 32, false, false, false)) << "fonts-dejavu-core is installed by setup";
    CFont::CGlyph glyph;
    ASSERT_FALSE(font->GetGlyph('W', glyph));
    EXPECT_GT(glyph.width, 20);
    EXPECT_GE(glyph.cellWidth, glyph.left + glyph.width);
    EXPECT_GE(glyph.cellHeight, glyph.top + glyph.rows);
}

// A font file whose bytes cannot be held fails for want of memory, not of
// its face, and the game goes on; a file that is not there lacks no memory.
TEST_F(FreeTypeFontTest, AFaceWithoutMemoryForItsFileFailsSayingSo) {
    if (!test::AllocationsCanBeRefused()) GTEST_SKIP() << "a sanitizer's allocator stands before the refusal";
    const std::string large = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc";  // 25 MiB, read whole
    auto font = MakeFont(kCharsetShiftJis);
    {
        test::ScopedAllocationRefusal shortage(4u << 20);
        EXPECT_TRUE(font->Open(large, CFont::kShiftJisCharset, 24, false, false, false));
        EXPECT_TRUE(font->LackedMemory());
        EXPECT_TRUE(font->Open("missing.ttf", CFont::kShiftJisCharset, 24, false, false, false));
        EXPECT_FALSE(font->LackedMemory());
    }
    EXPECT_FALSE(font->Open(large, CFont::kShiftJisCharset, 24, false, false, false));
    EXPECT_FALSE(font->LackedMemory());
}

}  // namespace
}  // namespace velmora
