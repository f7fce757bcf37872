/*
 * Checks the log-line helpers. LogIndent adds two blanks per depth level up to kMaxLogIndentDepth,
 * and past that bound it adds the depth in brackets. BoundLogLine cuts a line longer than
 * kMaxLogLineBytes so that it ends in "...", never splits a multibyte character and keeps a
 * trailing newline.
 */
#include "script/log_line.h"

#include <gtest/gtest.h>

#include "resources/string_helpers.h"

namespace velmora {
namespace {

TEST(LogLine, IndentsTwoBlanksPerLevelThenShowsTheDepth) {
    EXPECT_EQ(LogIndent(0), "");
    EXPECT_EQ(LogIndent(3), "      ");
    EXPECT_EQ(LogIndent(kMaxLogIndentDepth), std::string(2 * kMaxLogIndentDepth, ' '));
    // The blanks stop growing at the bound, and the true depth follows in brackets: one past the
    // bound prints "(33)".
    EXPECT_EQ(LogIndent(kMaxLogIndentDepth + 1), std::string(2 * kMaxLogIndentDepth, ' ') + "(33) ");
    EXPECT_EQ(LogIndent(30000), std::string(2 * kMaxLogIndentDepth, ' ') + "(30000) ");
}

TEST(LogLine, CutsALongLineAtACharacterStart) {
    const std::string fits(kMaxLogLineBytes, 'a');
    // When over the bound, the kept bytes plus the three dots fill at most kMaxLogLineBytes. With
    // one byte over, three bytes of text give way to "...", and the newline is not counted.
    const struct {
        const char* name;
        std::string line;
        int32_t charset;
        std::string expected;
    } kCases[] = {
        {"short", "abc\n", kCharsetUtf8, "abc\n"},
        {"exactly the bound", fits, kCharsetUtf8, fits},
        {"the bound and a newline", fits + "\n", kCharsetUtf8, fits + "\n"},
        {"one byte over", fits + "b", kCharsetUtf8, std::string(kMaxLogLineBytes - 3, 'a') + "..."},
        {"over, with a newline", fits + "b\n", kCharsetUtf8, std::string(kMaxLogLineBytes - 3, 'a') + "...\n"},
        // "あ" (3 bytes in UTF-8) that would cross the bound goes whole.
        {"UTF-8", std::string(kMaxLogLineBytes - 4, 'a') + "\xE3\x81\x82\xE3\x81\x82", kCharsetUtf8,
         std::string(kMaxLogLineBytes - 4, 'a') + "..."},
        // "表" (0x95 0x5C in Shift_JIS) is not split after its lead byte.
        {"Shift_JIS", std::string(kMaxLogLineBytes - 4, 'a') + "\x95\x5C\x95\x5C\x95\x5C", kCharsetShiftJis,
         std::string(kMaxLogLineBytes - 4, 'a') + "..."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string line = c.line;
        // BoundLogLine shortens the string in place, so each case works on its own copy.
        BoundLogLine(line, c.charset);
        EXPECT_EQ(line, c.expected);
    }
}

}  // namespace
}  // namespace velmora
