/*
 * Checks the charset-aware string helpers by their results alone. It covers the byte length of the
 * character at a lead byte, character counts, substrings and case changes. It also covers
 * replacing and splitting that never match inside a multibyte character, hex and float formatting,
 * percent coding, and conversion between a game's charset and UTF-8. Most tests run a table of
 * rows through a loop with SCOPED_TRACE, so a failing row names its input. The length rule checked
 * first underlies the rest: a trail byte such as 0x5C after a Shift_JIS lead byte must not be
 * taken for a backslash.
 */
#include "resources/string_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {
namespace {

TEST(MultibyteLength, LeadBytesOfEachCharset) {
    // Rows sit at and just past the edges of each charset's lead ranges, paired with the length
    // the helper must give. With charset 7 every row gives 1, as for a one-byte charset, and the
    // empty string gives 0.
    const struct { const char* bytes; int32_t charset; size_t length; } kCases[] = {
        {"\x81\x40", kCharsetShiftJis, 2}, {"\x9F\x40", kCharsetShiftJis, 2}, {"\xA0\x40", kCharsetShiftJis, 1},
        {"\xDF\x40", kCharsetShiftJis, 1}, {"\xE0\x40", kCharsetShiftJis, 2}, {"\xFC\x40", kCharsetShiftJis, 2},
        {"\xFD\x40", kCharsetShiftJis, 1}, {"\x80\x40", kCharsetShiftJis, 1},
        {"\xA1\xA1", kCharsetEucJp, 2}, {"\xF4\xA1", kCharsetEucJp, 2}, {"\xF5\xA1", kCharsetEucJp, 1},
        {"\x8E\xB1", kCharsetEucJp, 2}, {"\x8F\xA1", kCharsetEucJp, 1},
        {"\xC3\xA9", kCharsetUtf8, 2}, {"\xE3\x81\x82", kCharsetUtf8, 3}, {"\xF0\x9F\x98\x80", kCharsetUtf8, 4},
        {"\x82", kCharsetUtf8, 1}, {"\xE3\x81", kCharsetUtf8, 2},  // cut short by the NUL
        {"\x81", kCharsetShiftJis, 1}, {"A", 7, 1}, {"\x81\x40", 7, 1}, {"", kCharsetUtf8, 0},
        // A byte that cannot be a trail byte ends the lead byte as a character of its own.
        {"\x81\x22", kCharsetShiftJis, 1}, {"\x81\n", kCharsetShiftJis, 1}, {"\x81\x7F", kCharsetShiftJis, 1},
        {"\xE0\xFD", kCharsetShiftJis, 1}, {"\x83\x5C", kCharsetShiftJis, 2}, {"\x83\x5D", kCharsetShiftJis, 2},
        {"\xA4\x22", kCharsetEucJp, 1}, {"\x8E\x41", kCharsetEucJp, 1}, {"\xE3\x22\x82", kCharsetUtf8, 1},
        {"\xE3\x81\x22", kCharsetUtf8, 2}, {"\xC3\x40", kCharsetUtf8, 1},
    };
    for (const auto& c : kCases) {
        // The trace prints the lead byte in hex, since the raw bytes would print unreadably.
        SCOPED_TRACE(testing::Message() << "charset " << c.charset << " lead " << std::hex
                                        << (unsigned)(unsigned char)c.bytes[0]);
        EXPECT_EQ(MultibyteLength(c.bytes, c.charset), c.length);
    }
}

TEST(CountCharacters, CountsByCharset) {
    // The separate "B" literal stops the hex escape from swallowing the B. In Shift_JIS, 0x82
    // takes 0xA0 as its trail, so "A", one character and "B" give 3. In UTF-8 both are stray bytes
    // counted one each, giving 4.
    const std::string text = "A\x82\xA0" "B";
    EXPECT_EQ(CountCharacters(text, kCharsetShiftJis), 3);
    EXPECT_EQ(CountCharacters(text, kCharsetUtf8), 4);
    EXPECT_EQ(CountCharacters("", kCharsetUtf8), 0);
    EXPECT_EQ(CountCharacters("\xE3\x81\x82\xE3\x81\x84", kCharsetUtf8), 2);
}

TEST(SubStringMultibyte, CutsWholeCharacters) {
    // Start and length count characters, not bytes.
    const std::string text = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86";  // three 3-byte characters
    EXPECT_EQ(SubStringMultibyte(text, 1, 1, kCharsetUtf8), "\xE3\x81\x84");
    // A length past the end takes what is left; a start past the end, as with 5 of 3, gives an
    // empty string.
    EXPECT_EQ(SubStringMultibyte(text, 2, 10, kCharsetUtf8), "\xE3\x81\x86");
    EXPECT_EQ(SubStringMultibyte(text, 5, 1, kCharsetUtf8), "");
    // Index 1 is the two-byte character after "a", returned whole even though its trail byte is
    // 0x5C.
    EXPECT_EQ(SubStringMultibyte("a\x83\x5C" "b", 1, 1, kCharsetShiftJis), "\x83\x5C");
}

TEST(CaseConversion, OnlyAsciiLettersOfOneByteCharactersChange) {
    // 0x82 0x60 is a Shift_JIS full-width 'A'; 0x83 0x41 has an 'A' as trail byte.
    EXPECT_EQ(ToLowerMultibyte("AbZ\x82\x60\x83\x41", kCharsetShiftJis), "abz\x82\x60\x83\x41");
    // The trail byte 0x61 is an ASCII 'a' but belongs to a two-byte character, so it stays lower
    // case.
    EXPECT_EQ(ToUpperMultibyte("aBz\x83\x61", kCharsetShiftJis), "ABZ\x83\x61");
    // The UTF-8 pair is left as it is; only the lone ASCII letter is lowered.
    EXPECT_EQ(ToLowerMultibyte("\xC3\x80" "A", kCharsetUtf8), "\xC3\x80" "a");
}

TEST(ReplaceString, SkipsMatchesInsideCharacters) {
    const std::string sjis = "a\\\x83\x5C\\b";  // 0x83 0x5C is one character ("ソ")
    // Only the two backslashes standing alone are replaced; the one that is a trail byte stays.
    EXPECT_EQ(ReplaceString(sjis, "\\", "/", kCharsetShiftJis), "a/\x83\x5C/b");
    // Each "a" becomes "aa" once, so three give six rather than looping.
    EXPECT_EQ(ReplaceString("aaa", "a", "aa", kCharsetUtf8), "aaaaaa");  // inserted text not searched again
    // An empty search string leaves the text unchanged.
    EXPECT_EQ(ReplaceString("abc", "", "x", kCharsetUtf8), "abc");
    EXPECT_EQ(ReplaceString("abcabc", "bc", "", kCharsetUtf8), "aa");
}

TEST(SplitString, FieldsDelimitersAndEscapes) {
    // Empty text still gives one empty field, and a delimiter at the end gives an empty last
    // field. A doubled escape yields one literal escape character.
    const struct {
        const char* text; const char* delimiter; const char* escapes; int32_t charset;
        std::vector<std::string> fields;
    } kCases[] = {
        {"a,,b", ",", "", kCharsetUtf8, {"a", "", "b"}},
        {"a\\,b", ",", "\\", kCharsetUtf8, {"a,b"}},
        {"", ",", "", kCharsetUtf8, {""}},
        {",", ",", "", kCharsetUtf8, {"", ""}},
        {"a::b::", "::", "", kCharsetUtf8, {"a", "b", ""}},
        {"a:", "::", "", kCharsetUtf8, {"a", ""}},          // cut short by the end: the walk stops there
        {"abc", "", "", kCharsetUtf8, {"abc"}},             // an empty delimiter never matches
        {"x\x83\x5C,y", "\\", "", kCharsetShiftJis, {"x\x83\x5C,y"}},
        {"x\x83\x5C,y", ",", "", kCharsetShiftJis, {"x\x83\x5C", "y"}},
        {"a\\\nb", "\n", "\\", kCharsetUtf8, {"a", "b"}},   // an escaped LF is still a delimiter
        {"a\\", ",", "\\", kCharsetUtf8, {"a"}},            // a trailing escape is dropped
        {"a\\\\,b", ",", "\\", kCharsetUtf8, {"a\\", "b"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> out;
        SplitString(c.text, out, c.delimiter, c.escapes, c.charset);
        EXPECT_EQ(out, c.fields);
    }
}

TEST(SplitString, AppendsToWhatIsThere) {
    std::vector<std::string> out{"kept"};
    // The fields are appended after what the vector holds; it is not cleared first.
    SplitStringSimple("a b", out, " ", kCharsetUtf8);
    EXPECT_EQ(out, (std::vector<std::string>{"kept", "a", "b"}));
}

TEST(FindCharSkippingMultibyte, FindsOnlyWholeCharacters) {
    // The bytes are a two-byte character ending in 0x5C, then a real backslash, an 'x' and the
    // terminating NUL.
    const char text[] = "\x83\x5C\\x";
    std::string prefix;
    // The search steps over whole characters, so it finds the backslash at offset 2, and the
    // prefix receives the bytes before it.
    const char* found = FindCharSkippingMultibyte(text, '\\', &prefix, kCharsetShiftJis);
    EXPECT_EQ(found, text + 2);
    EXPECT_EQ(prefix, "\x83\x5C");
    // With no match the result points at the terminating NUL at offset 4. A null prefix pointer is
    // accepted.
    const char* none = FindCharSkippingMultibyte(text, '/', nullptr, kCharsetShiftJis);
    EXPECT_EQ(*none, '\0');
    EXPECT_EQ(none, text + 4);
}

TEST(FormatHex, FlagsChooseTheForm) {
    // The first flag adds "0x" and the second picks upper-case digits.
    EXPECT_EQ(FormatHex(255, true, true), "0xFF");
    EXPECT_EQ(FormatHex(255, true, false), "0xff");
    EXPECT_EQ(FormatHex(255, false, true), "FF");
    EXPECT_EQ(FormatHex(255, false, false), "ff");
    // -1 comes out as eight digits, the 32-bit two's-complement form.
    EXPECT_EQ(FormatHex(-1, false, true), "FFFFFFFF");
}

TEST(PercentCoding, EncodeAndDecode) {
    // Unreserved letters, digits and "-._~" pass through; every other byte becomes a percent sign
    // and two upper-case hex digits.
    EXPECT_EQ(PercentEncode(" "), "%20");
    EXPECT_EQ(PercentEncode("Az09-._~"), "Az09-._~");
    EXPECT_EQ(PercentEncode("\xE3\x81\x82/+"), "%E3%81%82%2F%2B");
    // "+" decodes to a space and lower-case hex is accepted. Up to two characters after a percent
    // sign are consumed whatever they are. The value comes from the hex digits before the first
    // non-hex one, and is zero when there are none: "%4G" gives 4, and "100%" ends in a NUL byte.
    const struct { std::string in, out; } kDecode[] = {
        {"a+b%41", "a bA"}, {"%e3%81%82", "\xE3\x81\x82"}, {"%4", "\x04"}, {"%", std::string(1, '\0')},
        {"%zz!", std::string(1, '\0') + "!"}, {"%4G", "\x04"}, {"100%", std::string("100") + '\0'},
    };
    for (const auto& c : kDecode) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(PercentDecode(c.in), c.out);
    }
    const std::string all = [] { std::string s; for (int i = 0; i < 256; ++i) s += char(i); return s; }();
    // Every byte value from 0 to 255 must survive encoding and then decoding.
    EXPECT_EQ(PercentDecode(PercentEncode(all)), all);
}

TEST(TextToUtf8, AlwaysValidUtf8WhateverTheCharset) {
    // Bytes that form no character become U+FFFD. The overlong pair gives two and the surrogate
    // sequence three, one per byte.
    const struct { const char* in; int32_t charset; const char* out; } kCases[] = {
        {"\x93\xFA\x96\x7B\x8C\xEA", kCharsetShiftJis, "日本語"},
        {"\x83\x5C\\", kCharsetShiftJis, "ソ\\"},       // 0x5C stays a backslash in code page 932
        {"\x81\x60", kCharsetShiftJis, "～"},             // the wave dash as Windows maps it
        {"a\x82", kCharsetShiftJis, "a\uFFFD"},            // a lead byte cut short
        {"\xA4\xA2", kCharsetEucJp, "あ"},
        {"あ", kCharsetUtf8, "あ"},
        // A damaged name in a UTF-8 game: stray, cut, overlong and surrogate sequences.
        {"a\xFF" "b", kCharsetUtf8, "a\uFFFD" "b"},
        {"\xE3\x81", kCharsetUtf8, "\uFFFD\uFFFD"},
        {"\xC0\xAF", kCharsetUtf8, "\uFFFD\uFFFD"},
        {"\xED\xA0\x80", kCharsetUtf8, "\uFFFD\uFFFD\uFFFD"},
        {"", kCharsetShiftJis, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TextToUtf8(c.in, c.charset), c.out);
    }
}

TEST(EngineText, OurUtf8TextsInEachCharset) {
    // EngineText takes UTF-8 text and produces the bytes of the game's charset; for a UTF-8 game
    // it passes the text through.
    EXPECT_EQ(EngineText("日本語", kCharsetShiftJis), "\x93\xFA\x96\x7B\x8C\xEA");
    EXPECT_EQ(EngineText("あ", kCharsetEucJp), "\xA4\xA2");
    EXPECT_EQ(EngineText("日本語", kCharsetUtf8), "日本語");
    // Back and forth loses nothing.
    EXPECT_EQ(TextToUtf8(EngineText("～ソ\\", kCharsetShiftJis), kCharsetShiftJis), "～ソ\\");
}

TEST(FormatFloat, NineSignificantDigitsOfTheFloat) {
    // Nine significant digits show the float's own rounding: 0.15f * 100 gives 15.000001. Trailing
    // zeros are dropped, as in "255", large values switch to exponent form and infinity prints in
    // lower case.
    const struct { float value; const char* text; } kCases[] = {
        {0.15f * 100.0f, "15.000001"}, {12.3f, "12.3000002"}, {255.0f, "255"}, {0.0f, "0"},
        {-INFINITY, "-inf"}, {1e10f, "1e+10"}};
    for (const auto& c : kCases) EXPECT_EQ(FormatFloat(c.value), c.text);
    EXPECT_EQ(FormatFloat(NAN), "nan");
}

}  // namespace
}  // namespace velmora
