// Pre-rendered fonts: opening a face and size, the bars of an "rft3" header,
// glyph images decoded by content, made-up spaces, codes of the engine's
// charset looked up in the file's own, and damaged files.
#include "text/rendered_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "resources/string_helpers.h"
#include "temp_folder.h"
#include "text/font_test_files.h"
#include "text/rendered_font_file.h"
#include "text/rendered_font_files.h"

namespace velmora {
namespace {

// Entry offsets of the fixture glyphs (4 + 8 x the code's place in the index).
constexpr uint32_t kShiftJisA = 260, kRft3A = 268;
constexpr uint32_t kShiftJisKanaA = 4 + 8 * (94 + 63 + 0x82A0 - 0x8140);  // あ in "rft1"

class RenderedFontTest : public ::testing::Test {
protected:
    void SetUp() override { CRenderedFontFile::s_unicodeFiles.clear(); }
    void TearDown() override { CRenderedFontFile::s_unicodeFiles.clear(); }

    std::shared_ptr<CRenderedFont> MakeFont(int32_t charset) {
        auto font = std::make_shared<CRenderedFont>(test::MakePngJpegLoaders(), m_files);
        font->SetCharset(charset);
        return font;
    }

    std::shared_ptr<test::CCountingFileFactory> m_files = std::make_shared<test::CCountingFileFactory>();
};

// The glyph is the image, bits and all, filling its cell.
void ExpectImage(const CFont::CGlyph& glyph, ISurface* image, int32_t format) {
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(glyph.format, format);
    EXPECT_EQ(glyph.cellWidth, image->GetWidth());
    EXPECT_EQ(glyph.width, image->GetWidth());
    EXPECT_EQ(glyph.cellHeight, image->GetHeight());
    EXPECT_EQ(glyph.rows, image->GetHeight());
    EXPECT_EQ(glyph.left, 0);
    EXPECT_EQ(glyph.top, 0);
    const int32_t bytes = format == CFont::kColor ? 4 : 1;
    EXPECT_EQ(glyph.pitch, image->GetWidth() * bytes);
    ASSERT_NE(glyph.bits, nullptr);
    for (int y = 0; y < glyph.rows; ++y)
        ASSERT_EQ(std::memcmp(glyph.bits + y * glyph.pitch, image->GetRow(y), size_t(glyph.width * bytes)), 0) << y;
}

TEST_F(RenderedFontTest, GlyphImagesOfEveryVersionAndKindAreDecodedByContent) {
    const std::string grey0 = test::RftFace("Grey0") + "_16.rft", colour2 = test::RftFace("Colour2") + "_16.rft";
    const struct {
        const char* face;
        uint16_t code;
        std::string path;  // where the expected image is
        uint32_t entry;
        int32_t format;
    } kCases[] = {
        {"Grey0", 'A', grey0, kShiftJisA, CFont::kCoverage},              // grey PNG
        {"Grey0", 'B', grey0, kShiftJisA + 8, CFont::kCoverage},          // grey JPEG
        {"Grey0", 0x82A0, grey0, kShiftJisKanaA - 8, CFont::kCoverage},   // "rft0" lacks 0x8140
        {"Grey1", 0x8140, test::RftFace("Grey1") + "_16.rft", 4 + 8 * 157, CFont::kCoverage},
        {"Colour2", 'A', colour2, kShiftJisA, CFont::kColor},             // RGBA PNG
        {"Colour2", 'B', colour2, kShiftJisA + 8, CFont::kColor},         // colour JPEG, opaque
        {"Sjis3", 0xB1, test::RftFace("Sjis3") + "_16.rft", 4 + 8 * (1 + 94 + 0x10), CFont::kCoverage},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.face) + " code " + std::to_string(c.code));
        auto font = MakeFont(kCharsetShiftJis);
        ASSERT_FALSE(font->Open(test::RftFace(c.face), CFont::kShiftJisCharset, 16, false, false, false));
        EXPECT_EQ(font->GetSize(), 16);
        CFont::CGlyph glyph;
        ASSERT_FALSE(font->GetGlyph(c.code, glyph));
        ExpectImage(glyph, test::DecodeEntry(c.path, c.entry).get(), c.format);
    }
}

TEST_F(RenderedFontTest, BarsComeFromAnRft3HeaderAndAreZeroWithout) {
    const struct {
        const char* face;
        int32_t strikeoutSize, strikeoutPosition, underscoreSize, underscorePosition;
        bool color32;
    } kCases[] = {
        {"Grey0", 0, 0, 0, 0, false},  {"Grey1", 0, 0, 0, 0, false}, {"Colour2", 0, 0, 0, 0, true},
        {"Sjis3", 1, 9, 2, 14, false}, {"Unicode3", 0, 0, 1, 15, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.face);
        auto font = MakeFont(kCharsetShiftJis);
        // Metrics left from another face must not survive the Open.
        ASSERT_FALSE(font->Open(test::RftFace("Sjis3"), CFont::kShiftJisCharset, 16, false, false, false));
        ASSERT_FALSE(font->Open(test::RftFace(c.face), CFont::kShiftJisCharset, 16, true, true, true));
        EXPECT_EQ(font->GetStrikeoutSize(), c.strikeoutSize);
        EXPECT_EQ(font->GetStrikeoutPosition(), c.strikeoutPosition);
        EXPECT_EQ(font->GetUnderscoreSize(), c.underscoreSize);
        EXPECT_EQ(font->GetUnderscorePosition(), c.underscorePosition);
        EXPECT_EQ(font->IsColor32(), c.color32);
        EXPECT_EQ(font->GetFileName(), test::RftFace(c.face) + "_16.rft");
    }
    auto colour = MakeFont(kCharsetShiftJis);
    ASSERT_FALSE(colour->Open(test::RftFace("name"), 0, 24, false, false, false));
    EXPECT_TRUE(colour->IsColor32()) << "COLOR_32 of the header";
}

TEST_F(RenderedFontTest, OpeningTheSameFaceAndSizeAgainReadsNothingWhateverTheStyle) {
    auto font = MakeFont(kCharsetShiftJis);
    ASSERT_FALSE(font->Open(test::RftFace("Grey1"), CFont::kShiftJisCharset, 16, false, false, false));
    const int opens = m_files->opens;
    EXPECT_FALSE(font->Open(test::RftFace("Grey1"), CFont::kShiftJisCharset, 16, true, true, false));
    EXPECT_FALSE(font->Open(test::RftFace("Grey1"), 0, 16, false, true, true));
    EXPECT_EQ(m_files->opens, opens);

    // A face or size without a file fails and keeps the open one.
    EXPECT_TRUE(font->Open(test::RftFace("Grey1"), CFont::kShiftJisCharset, 17, false, false, false));
    EXPECT_TRUE(font->Open(test::RftFace("Nothing"), CFont::kShiftJisCharset, 16, false, false, false));
    EXPECT_EQ(font->GetSize(), 16);
    EXPECT_EQ(font->GetFileName(), test::RftFace("Grey1") + "_16.rft");
    CFont::CGlyph glyph;
    EXPECT_FALSE(font->GetGlyph('A', glyph));

    auto closed = MakeFont(kCharsetShiftJis);
    EXPECT_TRUE(closed->GetGlyph('A', glyph));
    EXPECT_TRUE(closed->GetGlyph(0x20, glyph)) << "nothing is open";
}

TEST_F(RenderedFontTest, SpacesTheFileLacksAreMadeUpAndOtherMissingCodesFail) {
    TempFolder folder;
    std::filesystem::copy_file(test::RftFace("Grey0") + "_16.rft", folder.Path() + "/Grey0_25.rft");
    const struct {
        std::string face;
        uint8_t size;
        int32_t charset;
        uint16_t code;
        bool fails;
        int32_t cellWidth;
    } kCases[] = {
        {folder.Path() + "/Grey0", 25, kCharsetShiftJis, 0x20, false, 13},
        {test::RftFace("Grey0"), 16, kCharsetShiftJis, 0x20, false, 8},
        {test::RftFace("Grey0"), 16, kCharsetShiftJis, 0x8140, false, 16},  // no 0x8140 in "rft0"
        {test::RftFace("Grey0"), 16, kCharsetShiftJis, 0x3000, false, 16},
        {test::RftFace("Grey0"), 16, kCharsetEucJp, 0x8140, true, 0},       // a full-width space in Shift_JIS only
        {test::RftFace("Grey0"), 16, kCharsetShiftJis, 0x7F, true, 0},
        {test::RftFace("Unicode3"), 16, kCharsetUtf8, 0x20, false, 8},
        {test::RftFace("Unicode3"), 16, kCharsetUtf8, 0xD800, true, 0},     // a lone surrogate
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.face + " code " + std::to_string(c.code));
        auto font = MakeFont(c.charset);
        ASSERT_FALSE(font->Open(c.face, CFont::kShiftJisCharset, c.size, false, false, false));
        CFont::CGlyph glyph;
        glyph.bits = reinterpret_cast<const uint8_t*>("left over");
        ASSERT_EQ(font->GetGlyph(c.code, glyph), c.fails);
        if (c.fails) continue;
        EXPECT_EQ(glyph.cellWidth, c.cellWidth);
        EXPECT_EQ(glyph.cellHeight, c.size);
        EXPECT_EQ(glyph.bits, nullptr);
        EXPECT_EQ(glyph.format, CFont::kNoBitmap);
        EXPECT_EQ(glyph.width + glyph.rows + glyph.left + glyph.top + glyph.pitch, 0);
    }
}

TEST_F(RenderedFontTest, CodesOfTheEnginesCharsetAreLookedUpInTheFilesOwn) {
    const std::string sjis = test::RftFace("Sjis3") + "_16.rft", unicode = test::RftFace("Unicode3") + "_16.rft";
    const uint32_t sjisKanaA = 4 + 8 * (1 + 94 + 63 + 0x82A0 - 0x8140), sjisHalfA = 4 + 8 * (1 + 94 + 0x10);
    const uint32_t unicodeKanaA = 98572, unicodeHalfA = 4 + 8 * (1 + 94 + 55168 + 0xFF71 - 0xE000);
    const struct {
        const char* face;
        int32_t charset;
        uint16_t code;
        std::string path;
        uint32_t entry;
    } kCases[] = {
        // Shift_JIS codes ("utf-8" in lower case is no Unicode header).
        {"Sjis3", kCharsetShiftJis, 0x82A0, sjis, sjisKanaA},
        {"Sjis3", kCharsetUtf8, 0x3042, sjis, sjisKanaA},  // UTF-16 looked up as Shift_JIS
        {"Sjis3", kCharsetUtf8, 0xFF71, sjis, sjisHalfA},  // half-width katakana, one byte there
        {"Sjis3", kCharsetUtf8, 'A', sjis, kRft3A},
        // UTF-16 codes.
        {"Unicode3", kCharsetUtf8, 0x3042, unicode, unicodeKanaA},
        {"Unicode3", kCharsetShiftJis, 0x82A0, unicode, unicodeKanaA},  // Shift_JIS looked up as UTF-16
        {"Unicode3", kCharsetShiftJis, 0xB1, unicode, unicodeHalfA},
        {"Unicode3", kCharsetEucJp, 0xA4A2, unicode, unicodeKanaA},    // EUC-JP あ
        {"Unicode3", kCharsetShiftJis, 'A', unicode, kRft3A},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.face) + " code " + std::to_string(c.code));
        auto font = MakeFont(c.charset);
        ASSERT_FALSE(font->Open(test::RftFace(c.face), CFont::kShiftJisCharset, 16, false, false, false));
        CFont::CGlyph glyph;
        ASSERT_FALSE(font->GetGlyph(c.code, glyph));
        ExpectImage(glyph, test::DecodeEntry(c.path, c.entry).get(), CFont::kCoverage);
    }
    // A code with no character in the file's charset is no glyph of another one.
    auto font = MakeFont(kCharsetUtf8);
    ASSERT_FALSE(font->Open(test::RftFace("Sjis3"), CFont::kShiftJisCharset, 16, false, false, false));
    CFont::CGlyph glyph;
    EXPECT_TRUE(font->GetGlyph(0x00E9, glyph));  // é has no Shift_JIS code
}

TEST_F(RenderedFontTest, DamagedFilesAndImagesFailWithoutReadingPastThem) {
    const struct {
        std::string face;
        bool opens;
        uint16_t code;  // asked for when the face opens
    } kCases[] = {
        {test::MalformedRftFace("bad_magic"), false, 0},
        {test::MalformedRftFace("short_index"), false, 0},
        {test::MalformedRftFace("offset_past_end"), false, 0},
        {test::MalformedRftFace("size_past_end"), false, 0},
        {test::MalformedRftFace("undecodable"), true, 'A'},  // not an image
        {test::MalformedRftFace("undecodable"), true, 'B'},  // an empty entry
        {test::RftFace("Grey0"), true, 'C'},                 // an entry of (0, 0)
        {test::RftFace("Colour2"), true, 'C'},               // a grey image in a colour font
        {test::RftFace("Unicode3"), true, 'C'},              // a colour image in a grey font
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.face + " code " + std::to_string(c.code));
        auto font = MakeFont(kCharsetShiftJis);
        ASSERT_EQ(font->Open(c.face, CFont::kShiftJisCharset, 16, false, false, false), !c.opens);
        if (!c.opens) continue;
        CFont::CGlyph glyph;
        EXPECT_TRUE(font->GetGlyph(c.code, glyph));
        EXPECT_FALSE(font->GetGlyph(0x20, glyph)) << "spaces are still made up";
    }
    // A header size past the end is no header: the face opens by its "A", without bars.
    auto font = MakeFont(kCharsetShiftJis);
    ASSERT_FALSE(font->Open(test::MalformedRftFace("huge_header"), CFont::kShiftJisCharset, 16, false, false, false));
    EXPECT_EQ(font->GetUnderscoreSize(), 0);
    CFont::CGlyph glyph;
    EXPECT_FALSE(font->GetGlyph('A', glyph));
}

}  // namespace
}  // namespace velmora
