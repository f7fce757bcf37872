// System fonts: installed faces by their names in the engine charset, GDI's
// grey levels turned into coverage, and the spaces GDI gives no outline.
#include "text/system_font.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "resources/globals.h"
#include "resources/string_helpers.h"
#include "text/font_test_files.h"

namespace velmora {
namespace {

using test::kGothicShiftJis;
using test::kGothicUtf8;

// A system font made under the charset, with the installed names listed afresh for it.
class SystemFontTest : public ::testing::Test {
protected:
    void TearDown() override { CSystemFont::s_installedFaces.clear(); }

    std::unique_ptr<CSystemFont> MakeFont(int32_t charset) {
        test::CCharsetScope scope(charset);
        CSystemFont::s_installedFaces.clear();
        return std::make_unique<CSystemFont>();
    }
};

TEST_F(SystemFontTest, GreyLevelsBecomeCoverage) {
    uint8_t bits[8] = {64, 63, 1, 0, 32, 9, 9, 9};  // two rows of two pixels, pitch 4
    ExpandGrayLevels(bits, 3, 2, 4);
    const uint8_t expected[8] = {255, 252, 4, 0, 128, 36, 36, 9};
    EXPECT_TRUE(std::equal(bits, bits + 8, expected)) << "the pitch's padding is left alone";
}

TEST_F(SystemFontTest, TheWindowsGothicNameOpensAJapaneseFaceInEitherCharset) {
    const struct { int32_t charset; const std::string& face; uint16_t code; } kCases[] = {
        {kCharsetShiftJis, kGothicShiftJis, 0x82A0},
        {kCharsetUtf8, kGothicUtf8, 0x3042},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.charset);
        auto font = MakeFont(c.charset);
        EXPECT_EQ(CSystemFont::s_installedFaces.count(c.face), 1u);
        ASSERT_FALSE(font->Open(c.face, CFont::kShiftJisCharset, 24, false, false, false));
        EXPECT_EQ(font->GetSize(), 24);
        EXPECT_GT(font->GetAscent(), 12);
        EXPECT_GT(font->GetUnderscorePosition(), font->GetAscent()) << "under the baseline";
        EXPECT_LT(font->GetStrikeoutPosition(), font->GetAscent());
        EXPECT_GE(font->GetUnderscoreSize(), 1);
        CFont::CGlyph glyph;
        ASSERT_FALSE(font->GetGlyph(c.code, glyph));
        EXPECT_EQ(glyph.format, CFont::kCoverage);
        EXPECT_NEAR(glyph.width, 19, 2);
        EXPECT_EQ(glyph.pitch % 4, 0);
        EXPECT_EQ(glyph.cellHeight, 24);
        ASSERT_NE(glyph.bits, nullptr);
        const uint8_t most = *std::max_element(glyph.bits, glyph.bits + glyph.rows * glyph.pitch);
        EXPECT_EQ(most, 255);
    }
}

TEST_F(SystemFontTest, SpacesGetAnAdvanceAndNoBitmap) {
    const struct { int32_t charset; const std::string& face; uint16_t code; int factor; } kCases[] = {
        {kCharsetUtf8, kGothicUtf8, 0x3000, 2},
        {kCharsetUtf8, kGothicUtf8, 0x20, 1},
        {kCharsetShiftJis, kGothicShiftJis, 0x8140, 2},
        {kCharsetShiftJis, kGothicShiftJis, 0x20, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.code);
        auto font = MakeFont(c.charset);
        ASSERT_FALSE(font->Open(c.face, 128, 24, false, false, false));
        CFont::CGlyph glyph;
        glyph.bits = reinterpret_cast<const uint8_t*>("stale");
        ASSERT_FALSE(font->GetGlyph(c.code, glyph));
        EXPECT_EQ(glyph.bits, nullptr);
        EXPECT_EQ(glyph.format, CFont::kNoBitmap);
        EXPECT_EQ(glyph.width + glyph.rows + glyph.pitch + glyph.left + glyph.top, 0);
        EXPECT_EQ(glyph.cellHeight, 24);
        // IPAGothic's average width, 1024 of 2203 units of a 24-pixel cell, is 11.
        EXPECT_EQ(glyph.cellWidth, 11 * c.factor);
    }
}

// A face that is not installed draws in the nearest installed one, as
// Windows' font mapper stands one in; a font file's name is the game's own
// file, and fails when no font opened it. EUC-JP has no system font.
TEST_F(SystemFontTest, FacesNotInstalledDrawInTheNearestButFontFilesFail) {
    auto font = MakeFont(kCharsetUtf8);
    CFont::CGlyph glyph;
    for (const std::string& face : {std::string("No Such Face"), std::string("ＭＳ ゴシク"), std::string(kGothicShiftJis)}) {
        SCOPED_TRACE(face);
        ASSERT_FALSE(font->Open(face, 128, 24, false, false, false));
        ASSERT_FALSE(font->GetGlyph(0x3042, glyph));
        EXPECT_GT(glyph.width * glyph.rows, 0);
    }
    // Bitmap font files too (".otb", a compressed ".pcf"): a file, never a family.
    for (const char* file : {"missing.ttf", "fonts/Title.OTF", "fonts/title", "terminus.otb", "ter-u24n.pcf.gz"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(font->Open(file, 128, 24, false, false, false));
        EXPECT_TRUE(font->GetGlyph(0x3042, glyph)) << "the previous font was released";
    }

    auto euc = MakeFont(kCharsetEucJp);
    EXPECT_TRUE(CSystemFont::s_installedFaces.empty());
    EXPECT_TRUE(euc->Open("IPAGothic", 128, 24, false, false, false));
}

TEST_F(SystemFontTest, FontsShareTheScreenContextAndPutItsFontBack) {
    auto first = MakeFont(kCharsetUtf8);
    auto second = MakeFont(kCharsetUtf8);
    ASSERT_FALSE(first->Open("IPAGothic", 128, 16, false, false, false));
    ASSERT_FALSE(second->Open("IPAMincho", 128, 32, true, false, false));
    CFont::CGlyph small, large;
    ASSERT_FALSE(first->GetGlyph('M', small));   // each selects its own font first
    ASSERT_FALSE(second->GetGlyph('M', large));
    EXPECT_EQ(small.cellHeight, 16);
    EXPECT_EQ(large.cellHeight, 32);
    EXPECT_GT(large.width, small.width);
    second.reset();
    EXPECT_EQ(CSystemFont::s_selectedFont, CSystemFont::s_originalFont);
    ASSERT_FALSE(first->GetGlyph('M', small));
    EXPECT_EQ(small.cellHeight, 16);
}

}  // namespace
}  // namespace velmora
