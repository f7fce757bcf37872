#include "resources/ini.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/charset.h"
#include "resources/string_helpers.h"

namespace velmora {
namespace {

using Section = CIni::Section;

std::string ShiftJis(const std::string& utf8) {
    std::string out;
    EXPECT_FALSE(platform::ConvertCodepage(utf8, platform::Codepage::kUtf8, platform::Codepage::kShiftJis, out));
    return out;
}

CIni ParseFixture(const std::string& name) {
    std::ifstream in(std::string(VELMORA_FIXTURES) + "/resources/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    CIni ini(kCharsetShiftJis);
    EXPECT_FALSE(ini.Parse(text.c_str()));
    return ini;
}

TEST(Ini, ShiftJisSettingsFileWithCrLf) {
    const CIni ini = ParseFixture("system.ini");
    EXPECT_EQ(ini.GetValue("", "WIDTH"), "1");  // before the first header
    EXPECT_EQ(ini.GetValue("WINDOWS", "WIDTH"), "1024");
    EXPECT_EQ(ini.GetValue("WINDOWS", "HEIGHT"), "768");  // tabs trimmed
    EXPECT_EQ(ini.GetValue("WINDOWS", "CAPTION"), ShiftJis("ソフト表示テスト"));
    EXPECT_EQ(ini.GetValue("WINDOWS", "SAVEPATH"), ShiftJis("セーブ\\データ"));
    EXPECT_EQ(ini.GetValue("WINDOWS", "URL"), "http://example.invalid/a;b");  // no inline comments
    // "ソ", "表" and "能" end in 0x5C: no escape in the header or the keys.
    const Section expected = {{ShiftJis("能"), ShiftJis("表示")},
                              {ShiftJis("キー=名"), ShiftJis("値")},
                              {ShiftJis("表\\"), ShiftJis("ソ\\")}};
    ASSERT_EQ(ini.GetSections().count(ShiftJis("ソ表")), 1u);
    EXPECT_EQ(ini.GetSections().at(ShiftJis("ソ表")), expected);
    EXPECT_EQ(ini.GetSections().size(), 3u);
}

TEST(Ini, LaterSectionOfTheSameNameReplacesTheEarlier) {
    const CIni ini = ParseFixture("tag.ini");
    EXPECT_EQ(ini.GetSections().at("WINDOWS"), (Section{{"1", "new"}}));
    EXPECT_EQ(ini.GetValue(ShiftJis("ルビ"), "1"), "ruby");
    EXPECT_EQ(ini.GetPlatformValue("1", "x"), "new");
    EXPECT_EQ(ini.GetPlatformValue("0", "x"), "x");
    EXPECT_EQ(ini.GetPlatformValue(ShiftJis("0"), "x"), "x");
}

TEST(Ini, MalformedFilesStillGiveSections) {
    const struct { const char* file; const char* section; Section pairs; } kCases[] = {
        {"malformed/missing_equals.ini", "A", {{"alone\nkey", "v"}}},
        {"malformed/missing_bracket.ini", "A\nx=1\n", {}},
        {"malformed/trailing_escape.ini", "A", {{"k", "v"}, {"last", ""}}},
        {"malformed/cut_character.ini", "A", {{"k", ""}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        const CIni ini = ParseFixture(c.file);
        EXPECT_EQ(ini.GetSections().size(), 2u);
        EXPECT_EQ(ini.GetSections().at(""), Section{});
        ASSERT_EQ(ini.GetSections().count(c.section), 1u);
        EXPECT_EQ(ini.GetSections().at(c.section), c.pairs);
    }
}

TEST(Ini, ScannerRules) {
    const struct { const char* text; int32_t charset; const char* section; Section pairs; } kCases[] = {
        {"a=b;c\\d", 0, "", {{"a", "b;c\\d"}}},             // ';' and '\' stay in a value
        {"k\\=x = 1\n", 0, "", {{"k=x", "1"}}},             // '\=' in a key
        {"[S\\]]\nk=v", 0, "S]", {{"k", "v"}}},            // '\]' in a section name
        {"[A\r]\r\nk=v\r\n", 0, "A", {{"k", "v"}}},         // CR dropped from names
        {"; note\n  k  =  v  \n", 0, "", {{"k", "v"}}},     // comment, trimmed key and value
        {"=v\n", 0, "", {{"=v", ""}}},                      // '=' at line start begins a key
        {"k\nj=1", 0, "", {{"k\nj", "1"}}},                 // no '=': the line runs on
        {"k", 0, "", {{"k", ""}}},                          // last key without '='
        {"k=\x83\x5C\n", 0, "", {{"k", "\x83\x5C"}}},       // "ソ" in a value
        {"\x95\x5C=1", 0, "", {{"\x95\x5C", "1"}}},         // "表" at line start begins a key
        {"\x95\x5C=1", kCharsetUtf8, "", {{"\x95=1", ""}}}, // not Shift_JIS: 0x5C escapes
        {"\xE3\x81\x82=\xE3\x81\x84", kCharsetUtf8, "", {{"\xE3\x81\x82", "\xE3\x81\x84"}}},
        {"\xA4\xA2\\=1", kCharsetEucJp, "", {{"\xA4\xA2=1", ""}}},
        {"k=v\n;\x83\x5C\n", 0, "", {{"k", "v"}}},        // a comment skips whole characters
        {"k=v\n;\x83\n=x\n", 0, "", {{"=x", ""}, {"k", "v"}}},  // a lead byte never takes the line feed
        {"k=v\\", 0, "", {{"k", "v\\"}}},                   // a value's last '\' stays
        {"k=\xE3\x81", kCharsetUtf8, "", {{"k", ""}}},      // a character cut short ends the text
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        CIni ini(c.charset);
        EXPECT_FALSE(ini.Parse(c.text));
        ASSERT_EQ(ini.GetSections().count(c.section), 1u);
        EXPECT_EQ(ini.GetSections().at(c.section), c.pairs);
    }
}

TEST(Ini, ParseReplacesEverythingAndLookupsOfMissingNamesAreEmpty) {
    CIni ini(kCharsetShiftJis);
    EXPECT_FALSE(ini.Parse("[WINDOWS]\nWIDTH=640\n"));
    EXPECT_FALSE(ini.Parse("[Other]\nWIDTH=800\n"));
    EXPECT_EQ(ini.GetSections().size(), 2u);
    EXPECT_EQ(ini.GetValue("WINDOWS", "WIDTH"), "");
    EXPECT_EQ(ini.GetValue("Other", "HEIGHT"), "");
    EXPECT_EQ(ini.GetValue("other", "WIDTH"), "");  // names are case-sensitive
    EXPECT_EQ(ini.GetPlatformValue("WIDTH", "600"), "600");
    EXPECT_FALSE(ini.Parse(""));
    EXPECT_EQ(ini.GetSections(), (CIni::Sections{{"", {}}}));
}

// A settings text of a few bytes a pair would take a hundred bytes of memory
// a pair: one longer than the bound is refused whole, one at it is read.
TEST(Ini, ATextBeyondTheBoundIsRefusedWhole) {
    std::string text = "[WINDOWS]\nWIDTH=640\n";
    while (text.size() < CIni::kMaxTextBytes) text += "k" + std::to_string(text.size()) + "=\n";
    text.resize(CIni::kMaxTextBytes);
    CIni ini(kCharsetUtf8);
    EXPECT_FALSE(ini.Parse(text.c_str()));
    EXPECT_EQ(ini.GetPlatformValue("WIDTH", ""), "640");
    EXPECT_TRUE(ini.Parse((text + "\n").c_str()));
    EXPECT_EQ(ini.GetSections(), (CIni::Sections{{"", {}}}));
}

TEST(Ini, TrimKeepsMultibyteCharacters) {
    const struct { const char* text; int32_t charset; const char* trimmed; } kCases[] = {
        {" \t\r\nx y \r\n", 0, "x y"}, {" \t\r\n", 0, ""}, {"", 0, ""},
        {" \x81\x40 ", 0, "\x81\x40"},          // a full-width space is no white space
        {"\xC3\xA0 ", kCharsetUtf8, "\xC3\xA0"},  // a whole character, then a space
        {"\xC3 ", kCharsetUtf8, "\xC3"},         // a space is never a byte of a character
        {"\x81 ", kCharsetUtf8, "\x81"},        // a lone continuation byte
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(CIni(c.charset).Trim(c.text), c.trimmed);
    }
}

}  // namespace
}  // namespace velmora
