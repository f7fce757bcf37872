// The attribute readers: presence against plain reads, and the conversions
// every handler shares.
#include "engine/tags/tag_attributes.h"

#include <gtest/gtest.h>

#include "resources/string_helpers.h"

namespace velmora {
namespace {

TEST(TagAttributes, APlainReadInsertsTheAbsentAttributeAPresenceTestDoesNot) {
    CScriptBlock tag("lyprop", 1);
    tag.SetAttribute("left", "");
    EXPECT_TRUE(HasAttribute(tag, "left"));  // present with an empty value
    EXPECT_FALSE(HasAttribute(tag, "top"));
    EXPECT_FALSE(HasAttribute(tag, "top"));
    EXPECT_EQ(tag.ToString(), "[lyprop left=\"\"]");
    EXPECT_EQ(ReadAttribute(tag, "top"), "");
    EXPECT_EQ(ReadInteger(tag, "alpha"), 0);
    EXPECT_TRUE(ReadBool(tag, "visible"));  // an absent flag reads as the empty text: true
    EXPECT_EQ(tag.ToString(), "[lyprop alpha=\"\" left=\"\" top=\"\" visible=\"\"]");
}

// Also whether each is written as a colour or a switch is: the rest read
// as something other than meant, which the engine names.
TEST(TagAttributes, ValuesConvertAsTheCLibraryReadsThem) {
    const struct {
        const char* text;
        int32_t integer;
        double number;
        uint32_t color;
        bool flag;
        bool colorText, switchText;
    } kCases[] = {
        {"", 0, 0.0, 0, true, true, true},
        {"0", 0, 0.0, 0, false, true, true},
        {"00", 0, 0.0, 0, true, true, true},
        {"false", 0, 0.0, 0xfa, true, false, false},  // strtoul stops at the first non-hexadecimal letter
        {"no", 0, 0.0, 0, true, false, false},
        {"12ab", 12, 12.0, 0x12ab, true, true, false},
        {"ab", 0, 0.0, 0xab, true, true, false},
        {"ff", 0, 0.0, 0xff, true, true, false},
        {"0xff", 0, 255.0, 0xff, true, true, false},  // atof reads "0x" numbers too
        {"0xFF8000", 0, 16744448.0, 0xff8000, true, true, false},
        {"#FF8000", 0, 0.0, 0, true, false, false},
        {"0x", 0, 0.0, 0, true, false, false},
        {"word", 0, 0.0, 0, true, false, false},
        {"  -7.5e1x", -7, -75.0, 0xfffffff9, true, false, false},  // strtoul negates unsigned
        {"-1", -1, -1.0, 0xffffffff, true, true, true},
        {"-0x1", 0, -1.0, 0xffffffff, true, true, false},
        {"-", 0, 0.0, 0, true, false, false},
        {"1,5", 1, 1.0, 0x1, true, false, false},  // no locale ever makes the comma a decimal point
        {"99999999999", INT32_MAX, 99999999999.0, UINT32_MAX, true, true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        CScriptBlock tag("t", 1);
        tag.SetAttribute("v", c.text);
        EXPECT_EQ(ReadInteger(tag, "v"), c.integer);
        EXPECT_DOUBLE_EQ(ReadFloat(tag, "v"), c.number);
        EXPECT_EQ(ReadColor(tag, "v"), c.color);
        EXPECT_EQ(ReadBool(tag, "v"), c.flag);
        EXPECT_EQ(IsColorText(c.text), c.colorText);
        EXPECT_EQ(IsSwitchText(c.text), c.switchText);
    }
}

TEST(TagAttributes, ChoicesCompareWholeValuesWithCase) {
    const struct {
        const char* text;
        int choice;
    } kCases[] = {{"gray", 0}, {"blend", 1}, {"Gray", kNoChoice}, {"gr", kNoChoice}, {"grayx", kNoChoice},
                  {"", kNoChoice}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        CScriptBlock tag("lyedit", 1);
        tag.SetAttribute("mode", c.text);
        EXPECT_EQ(ReadChoice(tag, "mode", {"gray", "blend"}), c.choice);
    }
}

TEST(TagAttributes, ListsSplitAtEveryCommaWithoutEscapes) {
    const struct {
        const char* text;
        int32_t charset;
        std::vector<std::string> fields;
    } kCases[] = {
        {"", kCharsetUtf8, {""}},
        {"a", kCharsetUtf8, {"a"}},
        {"a,,b,", kCharsetUtf8, {"a", "", "b", ""}},
        {"a\\,b", kCharsetUtf8, {"a\\", "b"}},  // a backslash is an ordinary character here
        {"\x83\x5c,\x82\xa0", kCharsetShiftJis, {"\x83\x5c", "\x82\xa0"}},  // Shift_JIS characters stay whole
        {"\xe3\x81\x82,\xe3\x81\x84", kCharsetUtf8, {"\xe3\x81\x82", "\xe3\x81\x84"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        CScriptBlock tag("t", 1);
        tag.SetAttribute("v", c.text);
        EXPECT_EQ(ReadList(tag, "v", c.charset), c.fields);
    }
    CScriptBlock absent("t", 1);
    EXPECT_EQ(ReadList(absent, "v", kCharsetUtf8), std::vector<std::string>{""});
}

}  // namespace
}  // namespace velmora
