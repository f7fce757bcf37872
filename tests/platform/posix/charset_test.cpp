#include "platform/charset.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

TEST(Charset, CodePage932RoundTrips) {
    const struct { const char* sjis; std::u16string utf16; } kCases[] = {
        {"\x93\xFA\x96\x7B", u"日本"}, {"\\", u"\\"}, {"\xB1", u"\uFF71"}, {"\x81\x60", u"\uFF5E"},
        {"\x87\x40", u"\u2460"}, {"\xFA\x40", u"\u2170"}, {"\x83\x5C", u"ソ"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.sjis);
        EXPECT_EQ(ShiftJisToUtf16(c.sjis), c.utf16);
        EXPECT_EQ(Utf16ToShiftJis(c.utf16), c.sjis);
    }
}

TEST(Charset, BadBytesAreReplacedAndTheRestConverted) {
    std::string out;
    EXPECT_TRUE(ConvertCodepage("A\x81 B", Codepage::kShiftJis, Codepage::kUtf8, out));
    EXPECT_EQ(out.front(), 'A');
    EXPECT_EQ(out.back(), 'B');
    EXPECT_TRUE(ConvertCodepage("A\x93", Codepage::kShiftJis, Codepage::kUtf8, out));  // cut short
    EXPECT_EQ(out, "A\xEF\xBF\xBD");
    EXPECT_FALSE(ConvertCodepage("", Codepage::kUtf8, Codepage::kShiftJis, out));
    EXPECT_EQ(out, "");
}

TEST(Charset, Utf8AndUtf16) {
    EXPECT_EQ(Utf8ToUtf16("a\xE3\x81\x82"), u"aあ");
    EXPECT_EQ(Utf16ToUtf8(u"aあ😀"), "a\xE3\x81\x82\xF0\x9F\x98\x80");
    std::string jis;
    EXPECT_FALSE(ConvertCodepage("\xE3\x81\x82", Codepage::kUtf8, Codepage::kIso2022Jp, jis));
    EXPECT_EQ(jis, "\x1B$B$\"\x1B(B");  // closes with the escape back to ASCII
}

// Converters are kept open between calls: each call must still start from the
// initial state, whatever the call before left behind.
TEST(Charset, EveryConversionStartsAfreshOnAKeptConverter) {
    std::string out;
    EXPECT_TRUE(ConvertCodepage("A\x93", Codepage::kShiftJis, Codepage::kUtf8, out));  // cut short mid-character
    EXPECT_FALSE(ConvertCodepage("\x93\xFA", Codepage::kShiftJis, Codepage::kUtf8, out));
    EXPECT_EQ(out, "\xE6\x97\xA5");
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(ConvertCodepage("\xE3\x81\x82", Codepage::kUtf8, Codepage::kIso2022Jp, out));
        EXPECT_EQ(out, "\x1B$B$\"\x1B(B") << "the same escapes the second time";
    }
    // The mark for a bad byte comes from a converter of its own, between good characters.
    EXPECT_TRUE(ConvertCodepage("\xE3\x81\x82\xFF\xE3\x81\x84", Codepage::kUtf8, Codepage::kShiftJis, out));
    EXPECT_EQ(out, "\x82\xA0?\x82\xA2");
}

}  // namespace
}  // namespace velmora::platform
