// The GDI font stand-in: Windows face names, GDI's cell size and metrics,
// its glyph bitmap formats and its selection rules, over the installed fonts.
#include "platform/gdi_font.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"
#include "scoped_environment.h"
#include "temp_folder.h"
#include "platform/font_list.h"
#include "platform/posix/gdi_font_faces.h"

namespace velmora::platform {
namespace {

HDC TestDc() { return reinterpret_cast<HDC>(0x7E57); }

HFONT MakeFont(const std::u16string& face, int32_t height, bool bold = false, bool italic = false) {
    return CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, 0, 0, SHIFTJIS_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_MODERN | FIXED_PITCH, face.c_str());
}

// Selects the font into the test context for one scope, then deletes it.
class CSelected {
public:
    explicit CSelected(HFONT font) : m_font(font) { m_previous = SelectObject(TestDc(), font); }
    ~CSelected() {
        SelectObject(TestDc(), m_previous);
        DeleteObject(m_font);
    }

private:
    HFONT m_font;
    HFONT m_previous = nullptr;
};

// The family fontconfig chooses for a name in Japanese text among the
// outline faces: whatever fonts the machine has, the nearest installed one.
// A configuration of its own, as the engine loads, and destroyed after: the
// library's implicit one is never freed, which the leak check reports.
std::string FontconfigChoice(const std::string& name) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* family = nullptr;
    std::string chosen;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
        chosen = reinterpret_cast<const char*>(family);
    if (match) FcPatternDestroy(match);
    FcConfigDestroy(config);
    return chosen;
}

TEST(GdiFontTest, WindowsFaceNamesFindInstalledFamilies) {
    const struct { const char* name; const char* family; } kCases[] = {
        {"ＭＳ ゴシック", "IPAGothic"},   {"MS Gothic", "IPAGothic"},       {"ms gothic", "IPAGothic"},
        {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"MS UI Gothic", "IPAPGothic"},   {"ＭＳ 明朝", "IPAMincho"},
        {"MS PMincho", "IPAPMincho"},     {"メイリオ", "Noto Sans CJK JP"}, {"Meiryo", "Noto Sans CJK JP"},
        {"Tahoma", "DejaVu Sans"},        {"IPAGothic", "IPAGothic"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResolveFaceFamily(c.name), c.family);
    }
    // A name no face has: the nearest installed family stands in, as
    // Windows' font mapper chooses one, which depends on the fonts installed.
    for (const char* name : {"No Such Face", "ＭＳ ゴシク", "Times New Roman"}) {
        SCOPED_TRACE(name);
        bool standIn = false;
        const std::string family = ResolveFaceFamily(name, &standIn);
        EXPECT_TRUE(standIn);
        EXPECT_EQ(family, FontconfigChoice(name));
        EXPECT_NE(FindStyledFace(family, false, false), nullptr) << "an installed scalable family";
    }
}

TEST(GdiFontTest, InstalledStandInsAreListedUnderTheirWindowsNames) {
    const std::vector<FontFamily> families = EnumFontFamilies();
    auto find = [&families](const std::string& name) {
        return std::find_if(families.begin(), families.end(), [&](const FontFamily& f) { return f.name == name; });
    };
    for (const char* name : {"ＭＳ ゴシック", "ＭＳ Ｐ明朝", "MS UI Gothic", "メイリオ", "Tahoma"}) {
        SCOPED_TRACE(name);
        const auto found = find(name);
        ASSERT_NE(found, families.end());
        EXPECT_TRUE(found->outline);
    }
    EXPECT_TRUE(find("ＭＳ ゴシック")->fixedPitch && find("ＭＳ ゴシック")->japanese);
    EXPECT_FALSE(find("ＭＳ Ｐゴシック")->fixedPitch);
}

TEST(GdiFontTest, APositiveHeightIsTheCellANegativeOneTheEm) {
    for (const char16_t* face : {u"ＭＳ ゴシック", u"メイリオ", u"Tahoma"}) {
        for (int32_t height : {24, 13, -24}) {
            SCOPED_TRACE(::testing::Message() << "height " << height);
            const HFONT font = MakeFont(face, height);
            ASSERT_NE(font, nullptr);
            CSelected selected(font);
            OUTLINETEXTMETRICA metrics;
            ASSERT_EQ(GetOutlineTextMetricsA(TestDc(), sizeof metrics, &metrics), sizeof metrics);
            const TEXTMETRICA& tm = metrics.otmTextMetrics;
            EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
            if (height > 0) EXPECT_EQ(tm.tmHeight, height);
            else EXPECT_GE(tm.tmHeight, -height);  // the cell holds the em and more
            EXPECT_GT(tm.tmAscent, tm.tmHeight / 2);
            EXPECT_GT(tm.tmAveCharWidth, 0);
            EXPECT_GE(metrics.otmsUnderscoreSize, 1);
            EXPECT_LE(metrics.otmsUnderscorePosition, 0) << "at or below the baseline";
            EXPECT_GT(metrics.otmsStrikeoutPosition, 0);
            EXPECT_LT(metrics.otmsStrikeoutPosition, tm.tmAscent);
        }
    }
    EXPECT_EQ(MakeFont(u"ＭＳ ゴシック", 0), nullptr);
}

TEST(GdiFontTest, GreyGlyphsHave65LevelsInAlignedRows) {
    const HFONT font = MakeFont(u"ＭＳ ゴシック", 24);
    CSelected selected(font);
    const MAT2 identity;
    GLYPHMETRICS metrics;
    const uint32_t size = GetGlyphOutlineW(TestDc(), 0x3042, GGO_GRAY8_BITMAP, &metrics, 0, nullptr, &identity);
    ASSERT_NE(size, GDI_ERROR);
    const uint32_t pitch = (metrics.gmBlackBoxX + 3) & ~3u;
    EXPECT_EQ(size, pitch * metrics.gmBlackBoxY);
    // IPAGothic's Windows ascent and descent (1802 + 401) exceed its em
    // (2048), so a 24-pixel cell holds a 22.3-pixel em: あ advances 22.
    EXPECT_EQ(metrics.gmCellIncX, 22);
    EXPECT_NEAR(metrics.gmBlackBoxX, 19, 2);
    std::vector<uint8_t> bits(size + 8, 0xAB);
    EXPECT_EQ(GetGlyphOutlineW(TestDc(), 0x3042, GGO_GRAY8_BITMAP, &metrics, size - 1, bits.data(), &identity),
              GDI_ERROR) << "a buffer too small";
    ASSERT_EQ(GetGlyphOutlineW(TestDc(), 0x3042, GGO_GRAY8_BITMAP, &metrics, size, bits.data(), &identity), size);
    EXPECT_EQ(bits[size], 0xAB) << "nothing written past the bitmap";
    EXPECT_LE(*std::max_element(bits.begin(), bits.begin() + size), 64);
    EXPECT_EQ(*std::max_element(bits.begin(), bits.begin() + size), 64);
    for (uint32_t y = 0; y < metrics.gmBlackBoxY; ++y)
        for (uint32_t x = metrics.gmBlackBoxX; x < pitch; ++x) EXPECT_EQ(bits[y * pitch + x], 0);

    // The same character as a Shift_JIS code, and as one bit a pixel.
    GLYPHMETRICS again;
    std::vector<uint8_t> sjis(size);
    ASSERT_EQ(GetGlyphOutlineA(TestDc(), 0x82A0, GGO_GRAY8_BITMAP, &again, size, sjis.data(), &identity), size);
    EXPECT_TRUE(std::equal(sjis.begin(), sjis.end(), bits.begin()));
    const uint32_t monoSize = GetGlyphOutlineW(TestDc(), 0x3042, GGO_BITMAP, &again, 0, nullptr, &identity);
    EXPECT_EQ(monoSize, (again.gmBlackBoxX + 31) / 32 * 4 * again.gmBlackBoxY);

    // Spaces have no pixels.
    EXPECT_EQ(GetGlyphOutlineW(TestDc(), 0x3000, GGO_GRAY8_BITMAP, &metrics, size, bits.data(), &identity), 0u);
    EXPECT_EQ(metrics.gmCellIncX, 22);
    EXPECT_EQ(GetGlyphOutlineA(TestDc(), 0x20, GGO_GRAY8_BITMAP, &metrics, size, bits.data(), &identity), 0u);

    MAT2 twice;
    twice.eM11.value = 2;
    EXPECT_EQ(GetGlyphOutlineW(TestDc(), 0x3042, GGO_GRAY8_BITMAP, &metrics, size, bits.data(), &twice), GDI_ERROR);
}

TEST(GdiFontTest, BoldAndItalicComeFromAStyledFaceOrAreMadeUp) {
    const MAT2 identity;
    auto box = [&](const char16_t* face, bool bold, bool italic) {
        CSelected selected(MakeFont(face, 24, bold, italic));
        GLYPHMETRICS metrics;
        EXPECT_NE(GetGlyphOutlineW(TestDc(), 'l', GGO_GRAY8_BITMAP, &metrics, 0, nullptr, &identity), GDI_ERROR);
        return metrics.gmBlackBoxX;
    };
    // IPAGothic has no bold or italic face; Noto Sans CJK JP has a bold one.
    EXPECT_GT(box(u"ＭＳ ゴシック", true, false), box(u"ＭＳ ゴシック", false, false));
    EXPECT_GT(box(u"ＭＳ ゴシック", false, true), box(u"ＭＳ ゴシック", false, false));
    EXPECT_GT(box(u"メイリオ", true, false), box(u"メイリオ", false, false));
}

// The coverage bytes of a character's glyph in the face, with its box size.
std::vector<uint8_t> GlyphOf(const char16_t* face, char16_t character, GLYPHMETRICS& metrics) {
    CSelected selected(MakeFont(face, 24));
    const MAT2 identity;
    const uint32_t size = GetGlyphOutlineW(TestDc(), character, GGO_GRAY8_BITMAP, &metrics, 0, nullptr, &identity);
    if (size == GDI_ERROR || size == 0) return {};
    std::vector<uint8_t> bits(size);
    GetGlyphOutlineW(TestDc(), character, GGO_GRAY8_BITMAP, &metrics, size, bits.data(), &identity);
    return bits;
}

TEST(GdiFontTest, AWindowsFaceDrawsWhatItsStandInLacksFromTheFallbackList) {
    // DejaVu Sans, Tahoma's stand-in, has no kana: its missing-glyph box is
    // what an unassigned code (U+0378) shows.
    GLYPHMETRICS box, kana, named;
    const std::vector<uint8_t> missing = GlyphOf(u"DejaVu Sans", 0x0378, box);
    ASSERT_FALSE(missing.empty());
    const std::vector<uint8_t> fromTahoma = GlyphOf(u"Tahoma", 0x3042, kana);
    ASSERT_FALSE(fromTahoma.empty()) << "あ has pixels";
    EXPECT_NE(fromTahoma, missing);
    // A Japanese face's あ at the same em size: as wide as an em, not DejaVu's box.
    EXPECT_GT(kana.gmCellIncX, 18);
    EXPECT_NE(kana.gmCellIncX, box.gmCellIncX);
    // A family named as it is installed is that family alone, as GDI draws it.
    EXPECT_EQ(GlyphOf(u"DejaVu Sans", 0x3042, named), missing);
    // Characters the stand-in has still come from it.
    GLYPHMETRICS a, b;
    EXPECT_EQ(GlyphOf(u"Tahoma", 'A', a), GlyphOf(u"DejaVu Sans", 'A', b));
}

// An installed face that draws no glyph here (its glyphs kept as SVG
// pictures, its outlines empty) makes no font, as a face not installed
// does not, so that text falls to a face that draws; the fixtures' other
// faces are made. The fixture faces are installed by a font configuration
// of the test's own, which only a fresh process reads.
TEST(GdiFontDeathTest, AnInstalledFaceThatDrawsNoGlyphMakesNoFont) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempFolder folder;
    const std::string config =
        folder.Write("fonts.conf", "<?xml version=\"1.0\"?><fontconfig><cachedir>" + folder.Path() +
                                       "/cache</cachedir><include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>"
                                       "<dir>" VELMORA_FIXTURES "/text</dir></fontconfig>\n");
    const ScopedEnvironment fonts("FONTCONFIG_FILE", config);
    EXPECT_EXIT(
        {
            const HFONT drawn = MakeFont(u"Velmora Metrics", 24);
            const HFONT pictures = MakeFont(u"Velmora Pictures", 24);
            std::exit(!drawn ? 2 : pictures ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(GdiFontTest, SelectionStartsWithTheStockFont) {
    const HDC dc = reinterpret_cast<HDC>(0x5E1EC7);
    const HFONT font = MakeFont(u"IPAGothic", 16);
    const HFONT stock = SelectObject(dc, font);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(SelectObject(dc, stock), font);
    OUTLINETEXTMETRICA metrics;
    EXPECT_EQ(GetOutlineTextMetricsA(dc, sizeof metrics, &metrics), 0u) << "the stock font measures nothing";
    EXPECT_FALSE(DeleteObject(stock));

    SelectObject(dc, font);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_EQ(SelectObject(dc, font), nullptr) << "a deleted font cannot be selected";
    EXPECT_EQ(GetOutlineTextMetricsA(dc, sizeof metrics, &metrics), 0u);
}

}  // namespace
// A face whose file cannot get the memory to open (it can be neither mapped
// nor read in) is told from a face that cannot be made at all, so that the
// log gives the true cause.
TEST(GdiFontTest, AFaceWithoutMemoryToOpenItIsToldApart) {
    if (const char* why = WhyAddressSpaceCannotBeLimited()) GTEST_SKIP() << why;
    // A face of 26 MiB that no other test opens, so that it is not open already.
    const std::u16string face = u"Noto Serif CJK JP";
    const std::string end = RunInFreshChild([&face] {
        (void)ScalableFaces();  // listed before the limit, as at the game's start
        if (!LimitAddressSpaceGrowth(4u << 20)) return 2;
        if (MakeFont(face, 24, true) || !LastFontLackedMemory()) return 3;
        if (MakeFont(face, 0, true) || LastFontLackedMemory()) return 4;  // no size: no face wanted
        return 0;
    });
    EXPECT_EQ(end, "exit 0");
    const HFONT font = MakeFont(face, 24, true);
    EXPECT_NE(font, nullptr);
    EXPECT_FALSE(LastFontLackedMemory());
    DeleteObject(font);
}

}  // namespace velmora::platform
