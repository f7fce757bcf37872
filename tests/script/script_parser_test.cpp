// The tokenizer, seen through the blocks the engine's parser makes of each unit.
#include "script/script_parser.h"

#include <gtest/gtest.h>

#include "parse_helpers.h"
#include "resources/string_helpers.h"

namespace velmora {
namespace {

using test::ParseScript;
using test::WithCrLf;
using Blocks = std::vector<std::string>;

struct Case {
    const char* source;   // with LF line ends
    Blocks blocks;        // what it gives with LF line ends
    Blocks crLfBlocks = {};  // with CR LF, when that differs
};

void CheckCases(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.source);
        EXPECT_EQ(ParseScript(c.source).blocks, c.blocks);
        SCOPED_TRACE("CR LF");
        EXPECT_EQ(ParseScript(WithCrLf(c.source)).blocks, c.crLfBlocks.empty() ? c.blocks : c.crLfBlocks);
    }
}

TEST(ScriptParser, MessageText) {
    // Text at the start of a line must not begin with a letter: that is a line command.
    const Case kCases[] = {
        {"1ab\n", {"[print data=\"1ab\"]:1"}},
        {"1ab", {"[print data=\"1ab\"]:1"}},
        {"1a\tb\n", {"[print data=\"1ab\"]:1"}},  // tabs and CRs leave the run
        {"1ab;comment\n", {"[print data=\"1ab\"]:1"}},
        {"1ab\\;c\n", {"[print data=\"1ab;c\"]:1"}},
        {"1ab//c [t]\n", {"[print data=\"1ab\"]:1"}},
        {"1a/*x*/b\n", {"[print data=\"1ab\"]:1"}},
        {"1a/*x\ny*/b\n", {"[print data=\"1ab\"]:2"}},
        {"1a/*x", {"[print data=\"1a\"]:1"}},  // an open block comment runs to the end
        // An escaped line end joins lines; with CR LF the escape takes the CR instead.
        {"1a\\\n1b\n", {"[print data=\"1a\n1b\"]:2"}, {"[print data=\"1a\r\"]:1", "[print data=\"1b\"]:2"}},
        {"1a\\[b]\\@\\\\\n", {"[print data=\"1a[b]@\\\"]:1"}},
        {"\t1a\n", {"[print data=\"1a\"]:1"}},
        {"1a\n\n\n1b\n", {"[print data=\"1a\"]:1", "[print data=\"1b\"]:4"}},
        {"  1a  \n", {"[print data=\"1a  \"]:1"}},  // leading blanks go, trailing ones stay
        {"  \\ 1a\n", {"[print data=\" 1a\"]:1"}},  // an escaped blank keeps one
        {"\\  1a\n", {"[print data=\"  1a\"]:1"}},
        {"    \n", {}},
        {"[t]  \n", {"[t]:1"}},
        {"abc", {"[abc]:1"}},       // a letter starts a line command
        {"  abc\n", {"[print data=\"abc\"]:1"}},   // after blanks it is text
        {"\tabc\n", {"[abc]:2"}},   // tabs keep the start of the line
        {"[t]abc\n", {"[t]:1", "[print data=\"abc\"]:1"}},
        {"\\abc\n", {"[print data=\"abc\"]:1"}},
        {"1a@1b\n", {"[print data=\"1a\"]:1", "[@]:1", "[print data=\"1b\"]:1"}},
        {"@@\n@", {"[@]:1", "[@]:1", "[@]:2"}},
        {"\xE3\x81\x82[l]\xE3\x81\x84\n",
         {"[print data=\"\xE3\x81\x82\"]:1", "[l]:1", "[print data=\"\xE3\x81\x84\"]:1"}},
        // A tab or comment after the last tag ends the text in an empty message.
        {"[t];c", {"[t]:1", "[print data=\"\"]:1"}},
    };
    CheckCases(kCases, std::size(kCases));
}

TEST(ScriptParser, Tags) {
    const Case kCases[] = {
        {"[t a b c=1 d]", {"[t 0=\"a\" 1=\"b\" 2=\"d\" c=\"1\"]:1"}},
        {"[t a = \"x y\"]", {"[t a=\"x y\"]:1"}},
        {"[x=1]", {"[x=1]:1"}},
        {"[\n]", {"[]:2"}},
        {"[]", {}},
        {"[ ]", {}},
        {"[t a=1;c]\n b=2]\n", {"[t a=\"1\" b=\"2\"]:2"}},
        {"[t a=\"x\\\"y;]//\"]", {"[t a=\"x\"y;]//\"]:1"}},
        {"[t\n a=1\n b=2\n]\n", {"[t a=\"1\" b=\"2\"]:4"}},
        {"[t a=\"x\ny\"]", {"[t a=\"x\ny\"]:2"}, {"[t a=\"x\r\ny\"]:2"}},
        {"[t\ta=1]", {"[t a=\"1\"]:1"}},
        {"[t a=1 b]", {"[t 0=\"b\" a=\"1\"]:1"}},
        {"[t a=1 ]", {"[t a=\"1\"]:1"}},
        {"[t a=]", {"[t a=\"\"]:1"}},
        {"[t =1]", {"[t]:1"}},
        {"[t a=1 a=2]", {"[t a=\"2\"]:1"}},
        {"[t a=x\\ y b=\\]]", {"[t a=\"x y\" b=\"]\"]:1"}},
        {"[t a=1/*c*/b=2]", {"[t a=\"1\" b=\"2\"]:1"}},
        {"[ t ]", {"[t]:1"}},
        {"[t a=1", {}},  // open at the end: dropped
        {"1a[t", {"[print data=\"1a\"]:1"}},
        {"[t a=\"x", {}},
        {"[t][u]\n[v]", {"[t]:1", "[u]:1", "[v]:2"}},
    };
    CheckCases(kCases, std::size(kCases));
}

TEST(ScriptParser, LineCommands) {
    // "tag.ini" maps "cmd" to the attributes x and y; a command ended by a
    // line feed is reported on the next line, one ended by CR on its own.
    const Case kCases[] = {
        {"cmd\n", {"[cmd]:2"}},
        {"cmd", {"[cmd]:1"}},
        {"cmd a, b\n", {"[cmd x=\"a\" y=\" b\"]:2"}, {"[cmd x=\"a\" y=\" b\"]:1"}},
        {"cmd a", {"[cmd x=\"a\"]:1"}},
        {"cmd \n", {"[cmd x=\"\"]:2"}},
        {"cmd a\\,b\n", {"[cmd x=\"a,b\"]:2"}, {"[cmd x=\"a,b\"]:1"}},
        {"cmd a;b//c\n", {"[cmd x=\"a;b//c\"]:2"}, {"[cmd x=\"a;b//c\"]:1"}},
        {"\tcmd\n", {"[cmd]:2"}},
        {"cmd;c\n", {"[cmd]:2"}},
        {"cmd\n1a\n", {"[cmd]:2", "[print data=\"1a\"]:2"}},
        {"cmd a\n\n1a\n", {"[cmd x=\"a\"]:2", "[print data=\"1a\"]:3"}, {"[cmd x=\"a\"]:1", "[print data=\"1a\"]:3"}},
    };
    CheckCases(kCases, std::size(kCases));
}

TEST(ScriptParser, ShiftJisTrailBytesAreNeverSyntax) {
    // ソ and 表 end in 0x5C (the escape), ー in 0x5B (the bracket).
    const std::string so = "\x83\x5C", hyo = "\x95\x5C", bar = "\x81\x5B";
    const struct { std::string source; std::vector<std::string> blocks; } kCases[] = {
        {so + "[l]\n", {"[print data=\"" + so + "\"]:1", "[l]:1"}},
        {hyo + "\n" + so + "\n", {"[print data=\"" + hyo + "\"]:1", "[print data=\"" + so + "\"]:2"}},
        {bar + "l]\n", {"[print data=\"" + bar + "l]\"]:1"}},
        {"[t a=" + so + " b=\"" + hyo + "\"]", {"[t a=\"" + so + "\" b=\"" + hyo + "\"]:1"}},
        {"cmd " + hyo + "," + so + "\n", {"[cmd x=\"" + hyo + "\" y=\"" + so + "\"]:2"}},
        {"1/*" + hyo + "*/2\n", {"[print data=\"12\"]:1"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(ParseScript(c.source, kCharsetShiftJis).blocks, c.blocks);
    }
    // Read as UTF-8 the same bytes do take 0x5C for the escape.
    EXPECT_EQ(ParseScript(so + "[l]\n", kCharsetUtf8).blocks,
              std::vector<std::string>{"[print data=\"\x83[l]\"]:1"});
}

TEST(ScriptParser, StrayLeadBytesEndBeforeSyntax) {
    // A lead byte followed by a byte that cannot be its trail byte is a
    // character of its own: the quote, bracket or line feed after it stays syntax.
    const struct { int32_t charset; std::string source; std::vector<std::string> blocks; } kCases[] = {
        {kCharsetShiftJis, "[print data=\"H\x81\"][rt]\n[l]",
         {"[print data=\"H\x81\"]:1", "[rt]:1", "[l]:2"}},
        {kCharsetShiftJis, "1\x81\n[l]", {"[print data=\"1\x81\"]:1", "[l]:2"}},
        {kCharsetShiftJis, "[t a=\xE0 b=1]", {"[t a=\"\xE0\" b=\"1\"]:1"}},
        {kCharsetShiftJis, "[t a=\xE0]]", {"[t a=\"\xE0]\"]:1"}},  // "]" may be a trail byte: taken
        {kCharsetEucJp, "[t a=\"\xA4\"][u]", {"[t a=\"\xA4\"]:1", "[u]:1"}},
        {kCharsetUtf8, "[t a=\"\xE3\x81\"][u]", {"[t a=\"\xE3\x81\"]:1", "[u]:1"}},
        {kCharsetUtf8, "1\xF0@", {"[print data=\"1\xF0\"]:1", "[@]:1"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(ParseScript(c.source, c.charset).blocks, c.blocks);
    }
}

TEST(ScriptParser, EveryLeadByteEndsWhereMultibyteLengthSays) {
    // Every lead byte of every charset before a tag opener in text, a tag
    // closer in a bare value and a line feed: the parser takes the byte after
    // it into the character exactly when the shared rule does.
    for (const int32_t charset : {kCharsetShiftJis, kCharsetEucJp, kCharsetUtf8}) {
        for (int lead = 0x80; lead <= 0xFF; ++lead) {
            const std::string l(1, static_cast<char>(lead));
            const auto takes = [&](char next) { return MultibyteLength((l + next).c_str(), charset) == 2; };
            SCOPED_TRACE(testing::Message() << "charset " << charset << " lead " << lead);
            EXPECT_EQ(ParseScript("1" + l + "[l]", charset).blocks,
                      (takes('[') ? Blocks{"[print data=\"1" + l + "[l]\"]:1"}
                                  : Blocks{"[print data=\"1" + l + "\"]:1", "[l]:1"}));
            EXPECT_EQ(ParseScript("[t a=" + l + (takes(']') ? "]]" : "]"), charset).blocks,
                      (Blocks{"[t a=\"" + l + (takes(']') ? "]" : "") + "\"]:1"}));
            EXPECT_EQ(ParseScript("1" + l + "\n[l]", charset).blocks,
                      (Blocks{"[print data=\"1" + l + "\"]:1", "[l]:2"}));
        }
    }
}

}  // namespace
}  // namespace velmora
