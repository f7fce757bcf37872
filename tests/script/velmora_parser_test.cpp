// Labels, line commands through "tag.ini", directives and inserted command text.
#include "script/velmora_parser.h"

#include <gtest/gtest.h>

#include "large_script.h"
#include "parse_helpers.h"

namespace velmora {
namespace {

using test::CheckParse;
using test::ParseScript;
using test::ToShiftJis;
using test::WithCrLf;
using Strings = std::vector<std::string>;

const char kNoIni[] = "スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、無視されます。";
const char kNoEntry[] =
    "スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が見つからないか、不足しているため、"
    "無視されます。";
const char kBadMode[] = "&scpsupport modeパラメータが不正です。";

TEST(VelmoraParser, LabelsPointAtTheNextBlock) {
    for (const bool crLf : {false, true}) {
        SCOPED_TRACE(crLf ? "CR LF" : "LF");
        const std::string source = "*start\n[a]\n*again|x\n*start\n[b]\n*end";
        const auto result = ParseScript(crLf ? WithCrLf(source) : source);
        EXPECT_EQ(result.blocks, (Strings{"[a]:2", "[b]:5"}));
        const std::vector<std::pair<std::string, int32_t>> labels = {{"again|x", 1}, {"end", 2}, {"start", 1}};
        EXPECT_EQ(result.labels, labels);  // a later label of the same name wins
    }
    EXPECT_EQ(ParseScript("* spaced ,arg\n").labels, (std::vector<std::pair<std::string, int32_t>>{{"spaced", 0}}));
    EXPECT_TRUE(ParseScript("*\n*;c\n").labels.empty());
}

// The later label wins, as ever; a second one is mostly a copied scene, told
// at its own line with the line of the first, with either line end.
TEST(VelmoraParser, ALabelDefinedTwiceNamesBothLines) {
    for (const bool crLf : {false, true}) {
        SCOPED_TRACE(crLf ? "CR LF" : "LF");
        const std::string source = "*start\n[a]\n*other\n\n*start\n[b]\n*start";
        const auto result = ParseScript(crLf ? WithCrLf(source) : source);
        EXPECT_EQ(result.labels, (std::vector<std::pair<std::string, int32_t>>{{"other", 1}, {"start", 2}}));
        EXPECT_EQ(result.warnings, (Strings{"(5): the label *start is also at line 1; jumps and calls go to this one",
                                            "(7): the label *start is also at line 5; jumps and calls go to this one"}));
    }
    EXPECT_TRUE(ParseScript("*a\n*b\n*A\n").warnings.empty());  // names compare case and all
}

// In a file of macros, a macro that can reach the next macro's label without
// a [return] is named at its label, with the label it runs into.
TEST(VelmoraParser, MacrosThatRunOnIntoTheNextAreNamed) {
    const struct { const char* source; Strings warnings; } kCases[] = {
        {"*name\n[chgmsg id=name]\n[/chgmsg]\n\n*say\n[print]\n[return]\n",
         {"(1): the macro *name can run on into *say (line 5) without a [return]: is its [return] missing?"}},
        // Each path must end: a condition that returns leaves the other way open.
        {"*a\n[if estimate=1]\n[return]\n[/if]\n*b\n[return]",
         {"(1): the macro *a can run on into *b (line 5) without a [return]: is its [return] missing?"}},
        {"*a\n[if estimate=1]\n[return]\n[else]\n[jump label=c]\n[/if]\n*b\n[return]", {}},
        // After a loop the code goes on; ends of other kinds end it too.
        {"*a\n[loop estimate=$n]\n[x]\n[/loop]\n[return]\n*b\n[return]", {}},
        {"*a\n[loop estimate=$n]\n[return]\n[/loop]\n*b\n[return]",
         {"(1): the macro *a can run on into *b (line 5) without a [return]: is its [return] missing?"}},
        {"*a\n[exit]\n*b\n[stop]\n*c\n[jump file=x]\n*d", {}},
        // Two names of one macro; a label that the file's own tags go to is
        // a place within a macro; the last macro returns at the end of the file.
        {"*a\n*b\n[x]\n[return]\n*c\n[x]", {}},
        {"*a\n[x]\n*again\n[y]\n[if estimate=$t.n]\n[jump label=again]\n[/if]\n[return]", {}},
        // A label in a file of macros with no code of its own before the next is fine.
        {"*a\n\n*b\n[return]", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.source);
        CVelmoraParser parser(nullptr);
        parser.SetCharset(kCharsetUtf8);
        parser.SetSource(c.source);
        parser.Parse();
        EXPECT_TRUE(parser.GetWarnings().empty());  // an ordinary script is not checked
        parser.CheckMacroBodies();
        EXPECT_EQ(parser.GetWarnings(), c.warnings);
    }
}

// A parse asks its stop check now and then, and stops where it stands once
// the check says so: what was read stays, and an [if] left open by the stop
// is not reported, since the text was not read to its end.
TEST(VelmoraParser, AStopCheckEndsTheParseWhereItStands) {
    std::string source = "[if estimate=1]\n";
    for (int i = 0; i < 100000; ++i) source += "[x]\n";
    source += "[/if]\n";
    size_t whole = 0;  // blocks of the parse read to its end
    for (const int stopAt : {0, 3}) {  // 0: never stops
        SCOPED_TRACE(stopAt);
        CVelmoraParser parser(nullptr);
        parser.SetCharset(kCharsetUtf8);
        parser.SetSource(source.c_str());
        int asked = 0;
        parser.SetStopCheck([&] { return ++asked == stopAt; });
        parser.Parse();
        EXPECT_EQ(parser.WasStopped(), stopAt != 0);
        if (stopAt == 0) {
            EXPECT_GT(asked, 3);
            whole = parser.GetBlocks().size();
            EXPECT_GT(whole, 100000u);
        } else {
            EXPECT_EQ(asked, stopAt);
            EXPECT_GT(parser.GetBlocks().size(), 0u);
            EXPECT_LT(parser.GetBlocks().size(), whole);
        }
        EXPECT_TRUE(parser.GetWarnings().empty());
    }
}

// A parse stopped and started again reads on where it stopped, however
// often: the blocks, labels and warnings are those of one whole parse, and
// an [if] still open is named once, at the text's real end.
TEST(VelmoraParser, AStoppedParseStartedAgainReadsOnWhereItStopped) {
    const std::string source = "*twice\n" + test::LargeScript(1u << 20) + "*twice\n[if estimate=1]\n[x]\n";
    const test::ParseResult whole = ParseScript(source);
    ASSERT_EQ(whole.warnings.size(), 2u);  // the label met again, the [if] left open
    for (const int stopEvery : {1, 2, 5}) {
        SCOPED_TRACE(stopEvery);
        int parts = 0;
        const test::ParseResult pieces = ParseScript(source, kCharsetUtf8, test::kTagIni, stopEvery, &parts);
        EXPECT_GT(parts, 1);
        EXPECT_EQ(pieces.blocks, whole.blocks);
        EXPECT_EQ(pieces.labels, whole.labels);
        EXPECT_EQ(pieces.warnings, whole.warnings);
    }
}

TEST(VelmoraParser, LineCommandsThroughTagIni) {
    const struct { const char* source; const char* tagIni; Strings blocks; Strings warnings; } kCases[] = {
        {"cmd a,b\n", test::kTagIni, {"[cmd x=\"a\" y=\"b\"]:2"}, {}},
        {"cmd a,b,c\n", test::kTagIni, {}, {std::string("(2): ") + kNoEntry}},  // key 2 is missing
        {"one a,b\n", test::kTagIni, {}, {std::string("(2): ") + kNoEntry}},
        {"none a\n", test::kTagIni, {}, {std::string("(2): ") + kNoEntry}},
        {"none\n", test::kTagIni, {"[none]:2"}, {}},
        {"cmd a\n", nullptr, {}, {std::string("(2): ") + kNoIni}},
        {"cmd\n[t]\n", nullptr, {"[cmd]:2", "[t]:2"}, {}},  // no arguments: a tag even without "tag.ini"
        {"[&linetag allow=1 prefix=#]\n#cmd a,b\n", test::kTagIni, {"[cmd x=\"a\" y=\"b\"]:3"}, {}},
    };
    for (const auto& c : kCases) CheckParse({c.source, c.blocks, c.warnings}, c.tagIni);
}

TEST(VelmoraParser, QuotedValuesRunningPastTheirLineAreWarnedOf) {
    const std::string warning = "a quoted value runs on past the end of its line: is its closing quote missing?";
    const test::Expected kCases[] = {
        {"[t a=\"x\"]\n", {"[t a=\"x\"]:1"}, {}},
        // The quote left open takes the next line's tag into its value; the line is where it opened.
        {"1a\n[print data=\"x][rt]\n[l]\n[u a=\"y\"]",
         {"[print data=\"1a\"]:1", "[print 0=\"y\"\" data=\"x][rt]\n[l]\n[u a=\"]:4"}, {"(2): " + warning}},
        {"[t a=\"x\ny\"]", {"[t a=\"x\ny\"]:2"}, {"(1): " + warning}},  // allowed, and said
        {"[t a=\"x", {}, {}},
        {"[t a=\"x\n", {}, {"(1): " + warning}},  // open at the end of the file: the tag is dropped
    };
    for (const auto& c : kCases) CheckParse(c);
}

TEST(VelmoraParser, TagsThatRunOnAreWarnedOfAtTheLineTheyOpened) {
    const std::string comment = "a comment (\"//\" or \";\") took this tag's closing \"]\", so the tag runs on "
                                "into the next line: quote a value that holds one, such as a URL";
    const std::string missing = "this tag runs on into a line that starts another tag: is its closing \"]\" missing?";
    const test::Expected kCases[] = {
        // "//" in an unquoted URL: the tag takes in the next line's tag, and is still read so.
        {"[get url=http://h/x]\n[lyc id=a]\n",
         {"[get 0=\"[lyc\" id=\"a\" url=\"http:\"]:2"}, {"(1): " + comment}},
        {"[t a=1 ; note]\n b=2]\n", {"[t a=\"1\" b=\"2\"]:2"}, {"(1): " + comment}},
        {"[a x=1\n  [b y=2]\n", {"[a 0=\"[b\" x=\"1\" y=\"2\"]:2"}, {"(1): " + missing}},  // "]" left out
        {"[a x=1\r\n[b]\r\n", {"[a 0=\"[b\" x=\"1\"]:2"}, {"(1): " + missing}},
        // Not mistakes: a quoted URL, a tag over lines, a comment without "]", a "[" inside a line.
        {"[get url=\"http://h/x\"]\n", {"[get url=\"http://h/x\"]:1"}, {}},
        {"[t a=1\n b=2]\n", {"[t a=\"1\" b=\"2\"]:2"}, {}},
        {"[t a=1 ; note\n b=2]\n", {"[t a=\"1\" b=\"2\"]:2"}, {}},
        {"[t a=1 [b]\n", {"[t 0=\"[b\" a=\"1\"]:1"}, {}},
    };
    for (const auto& c : kCases) CheckParse(c);
}

TEST(VelmoraParser, Directives) {
    const test::Expected kCases[] = {
        {"[&linetag allow=0]\nabc\n*l\n", {"[print data=\"abc\"]:2"}, {}},
        {"[&linetag allow=1]\nabc\n", {"[abc]:3"}, {}},
        {"[&linetag allow=1 prefix=#]\n#cmd\nabc\n*l\n", {"[cmd]:3", "[print data=\"abc\"]:3"}, {}},
        {"[&linetag allow=4294967296 prefix=#]\nabc\n", {"[print data=\"abc\"]:2"}, {}},  // atoi saturates
        {"[&linetag allow=0x1]\nabc\n", {"[print data=\"abc\"]:2"}, {}},
        {"&linetag\nabc\n", {"[print data=\"abc\"]:2"}, {}},  // as a line command: allow absent reads 0
        {"[&scpsupport]\n[&scpsupport mode=init]\n", {}, {}},
        {"[&scpsupport char=x]\n[&scpsupport mode=del]", {}, {std::string("(1): ") + kBadMode, std::string("(2): ") + kBadMode}},
        {"[&unknown a=1]", {}, {"(1): 未知のプリプロセッサ &unknown が見つかりました。無視されます。"}},
        {"[&autoinsert target=elsewhere command=@]\n1a\n", {"[print data=\"1a\"]:2"}, {}},
    };
    for (const auto& c : kCases) CheckParse(c);
}

TEST(VelmoraParser, InsertedCommandText) {
    const struct { const char* source; Strings blocks; } kCases[] = {
        // "。" ends the first line: its command follows; a second add appends.
        {"[&scpsupport mode=add char=。 command=@]\nあ。\nい\n[&scpsupport mode=addsp char=。 command=l]\nう。\n",
         {"[print data=\"あ。\"]:2", "[@]:2", "[print data=\"い\"]:3", "[print data=\"う。\"]:5", "[@]:5", "[l]:5"}},
        // No "char": every line end whose character has no entry of its own.
        {"[&scpsupport mode=add command=r]\n[&scpsupport mode=add char=。 command=@]\nあ。\nい\n[t]\n",
         {"[print data=\"あ。\"]:3", "[@]:3", "[print data=\"い\"]:4", "[r]:4", "[t]:5"}},
        {"[&scpsupport mode=add command=@]\n[&scpsupport mode=init]\nあ\n", {"[print data=\"あ\"]:3"}},
        // Line heads: only lines that start with message text.
        {"[&autoinsert target=linehead command=\"[lh]\"]\nあ\n[t]い\n  う\n",
         {"[lh]:2", "[print data=\"あ\"]:2", "[t]:3", "[print data=\"い\"]:3", "[lh]:4", "[print data=\"う\"]:4"}},
        {"[&autoinsert target=blankline command=\"[bl]\"]\nあ\n\n[t]\n\n",
         {"[print data=\"あ\"]:2", "[bl]:3", "[t]:4", "[bl]:5"}},
        {"[&autoinsert target=lineend command=@]\nあ\n[t]\n", {"[print data=\"あ\"]:2", "[@]:2", "[t]:3"}},
        {"[&autoinsert target=lineend command=@]\n[&autoinsert target=lineend]\nあ\n", {"[print data=\"あ\"]:3"}},
        // Inserted text that ends a line inserts nothing again.
        {"[&autoinsert target=lineend command=\"1x\n\"]\nあ\n", {"[print data=\"あ\"]:3", "[print data=\"1x\"]:3"}},
        // A command that replaces itself while it is read.
        {"[&autoinsert target=lineend command=\"[&autoinsert target=lineend command=@]\"]\nあ\nい\n",
         {"[print data=\"あ\"]:2", "[print data=\"い\"]:3", "[@]:3"}},
        // Leading blanks of the surrounding line are judged on its own text.
        {"[&autoinsert target=linehead command=\"\\\\ [lh]\"]\n  う\n",
         {"[print data=\" \"]:2", "[lh]:2", "[print data=\"う\"]:2"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(ParseScript(c.source).blocks, c.blocks);
        EXPECT_EQ(ParseScript(WithCrLf(c.source)).blocks, c.blocks);
    }
}

TEST(VelmoraParser, WarningsInTheScriptCharset) {
    const std::string source = "[&" + ToShiftJis("表") + "]\n[/if]\n";
    const auto result = ParseScript(source, kCharsetShiftJis);
    const Strings expected = {
        "(1): " + ToShiftJis("未知のプリプロセッサ ") + "&" + ToShiftJis("表") + ToShiftJis(" が見つかりました。無視されます。"),
        "(2): " + ToShiftJis("/if に対応する if が見つかりません。")};
    EXPECT_EQ(result.warnings, expected);
}

TEST(VelmoraParser, ShiftJisAndUtf8GiveTheSameBlocks) {
    // One script in both charsets: the blocks agree once the texts are compared in one charset.
    const std::string script =
        "*開始\n[&scpsupport mode=add char=。 command=@]\n「ソ表ー」。\n[名前 a=\"ソ表\" 二=ー]\n"
        "cmd 表,ソ\n  \\ 能力\n[if exp=\"f.表\"]\nあ\n[else]\nい\n[/if]\n";
    const auto utf8 = ParseScript(script, kCharsetUtf8);
    for (const bool crLf : {false, true}) {
        SCOPED_TRACE(crLf ? "CR LF" : "LF");
        const std::string sjis = ToShiftJis(crLf ? WithCrLf(script) : script);
        auto result = ParseScript(sjis, kCharsetShiftJis);
        for (auto& block : result.blocks) block = platform::Utf16ToUtf8(platform::ShiftJisToUtf16(block));
        Strings expected = utf8.blocks;
        if (crLf) expected[3] = "[cmd x=\"表\" y=\"ソ\"]:5";  // reported before its line feed
        EXPECT_EQ(result.blocks, expected);
        ASSERT_EQ(result.labels.size(), 1u);
        EXPECT_EQ(result.labels[0].second, 0);
        EXPECT_TRUE(result.warnings.empty());
    }
    EXPECT_EQ(utf8.blocks, (Strings{"[print data=\"「ソ表ー」。\"]:3", "[@]:3", "[名前 a=\"ソ表\" 二=\"ー\"]:4",
                                    "[cmd x=\"表\" y=\"ソ\"]:6", "[print data=\" 能力\"]:6",
                                    "[if \vindex=\"8\" exp=\"f.表\"]:7", "[print data=\"あ\"]:8",
                                    "[\vgoto \vindex=\"9\"]:0", "[print data=\"い\"]:10"}));
}

}  // namespace
}  // namespace velmora
