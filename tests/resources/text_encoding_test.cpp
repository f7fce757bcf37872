// The encoding guesser's choices, and conversions between the four encodings
// checked against bytes written out by python3's codecs (cp932, euc_jp, iso2022_jp).
#include <gtest/gtest.h>

#include "resources/string_helpers.h"
#include "resources/text_encoding.h"

namespace velmora {
namespace {

// "あいう漢字" in each encoding.
const std::string kUtf8 = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE6\xBC\xA2\xE5\xAD\x97";
const std::string kShiftJis = "\x82\xA0\x82\xA2\x82\xA4\x8A\xBF\x8E\x9A";
const std::string kEucJp = "\xA4\xA2\xA4\xA4\xA4\xA6\xB4\xC1\xBB\xFA";
// ESC $ B switches to two-byte codes written as printable ASCII pairs, and ESC ( B switches back.
const std::string kJis = "\x1B$B$\"$$$&4A;z\x1B(B";

TEST(TextEncodingTest, GuessesEachEncoding) {
    const struct { const char* what; std::string text; TextEncoding expected; } cases[] = {
        {"escape sequences", kJis, TextEncoding::kIso2022Jp},
        {"UTF-8 with multi-byte characters", kUtf8, TextEncoding::kUtf8},
        {"Shift_JIS", kShiftJis, TextEncoding::kShiftJis},
        {"EUC-JP, which breaks Shift_JIS's trail rule", kEucJp + "\xA4\xFE", TextEncoding::kEucJp},
        {"EUC-JP that is also valid Shift_JIS: the tie goes to Shift_JIS", kEucJp, TextEncoding::kShiftJis},
        {"plain ASCII", "plain text", TextEncoding::kShiftJis},
        {"neither rule kept", "\x80\x80", TextEncoding::kShiftJis},
        {"UTF-8 cut inside its last character", kUtf8.substr(0, 4), TextEncoding::kUtf8},
    };
    // Each row names its case in the failure message.
    for (const auto& c : cases) EXPECT_EQ(c.expected, GuessTextEncoding(c.text)) << c.what;
}

TEST(TextEncodingTest, LooksOnlyAtTheFirst8192Bytes) {
    // The escape sequence starts at offset 8192, just past the sample, so the guess falls back to
    // Shift_JIS.
    const std::string text = std::string(8192, 'a') + "\x1B$B";
    EXPECT_EQ(TextEncoding::kShiftJis, GuessTextEncoding(text));
    // Dropping 10 bytes moves the escape to offset 8182, inside the sample, so ISO-2022-JP is
    // found.
    EXPECT_EQ(TextEncoding::kIso2022Jp, GuessTextEncoding(text.substr(10)));
}

TEST(TextEncodingTest, TellsAScriptInTheOtherCharset) {
    const struct { const char* what; std::string text; int32_t charset; bool other; } cases[] = {
        {"UTF-8 in a Shift_JIS game", "; x\n" + kUtf8, kCharsetShiftJis, true},
        {"Shift_JIS in a Shift_JIS game", kShiftJis, kCharsetShiftJis, false},
        {"ASCII suits both", "[l]\n", kCharsetShiftJis, false},
        {"Shift_JIS in a UTF-8 game", kShiftJis, kCharsetUtf8, true},
        {"UTF-8 in a UTF-8 game", kUtf8, kCharsetUtf8, false},
        {"ASCII in a UTF-8 game", "[l]\n", kCharsetUtf8, false},
        // the whole text counts, not a sample of it
        {"a broken byte far down a UTF-8 game's script", std::string(20000, 'a') + "\x82", kCharsetUtf8, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.other, IsInOtherScriptCharset(c.text, c.charset)) << c.what;
        // In parts cut anywhere, a character too, the answer is the whole text's.
        for (const size_t part : {1, 2, 3, 5}) {
            // A fresh scanner for each chunk size: it must carry a character cut at a chunk edge
            // into the next Scan call.
            COtherCharsetScan scan(c.charset);
            // Chunks of 1, 2, 3 and 5 bytes put boundaries inside multibyte characters; the last
            // chunk may be shorter.
            for (size_t at = 0; at < c.text.size(); at += part) scan.Scan(std::string_view(c.text).substr(at, part));
            EXPECT_EQ(c.other, scan.IsInOtherCharset()) << c.what << ", in parts of " << part;
        }
    }
}

TEST(TextEncodingTest, ConvertsBetweenAllFour) {
    const std::pair<TextEncoding, std::string> forms[] = {
        {TextEncoding::kUtf8, kUtf8}, {TextEncoding::kShiftJis, kShiftJis},
        {TextEncoding::kEucJp, kEucJp}, {TextEncoding::kIso2022Jp, kJis}};
    // All 16 pairs are run, including each encoding to itself.
    for (const auto& [from, source] : forms)
        for (const auto& [to, expected] : forms)
            EXPECT_EQ(expected, ConvertTextEncoding(source, from, to))
                << static_cast<int>(from) << " -> " << static_cast<int>(to);
}

TEST(TextEncodingTest, ReplacesBytesWithoutACharacter) {
    // Even UTF-8 to UTF-8 is checked byte by byte: the stray 0xFF becomes the three-byte UTF-8
    // form of U+FFFD.
    EXPECT_EQ("a\xEF\xBF\xBD" "b", ConvertTextEncoding("a\xFF" "b", TextEncoding::kUtf8, TextEncoding::kUtf8));
}

}  // namespace
}  // namespace velmora
