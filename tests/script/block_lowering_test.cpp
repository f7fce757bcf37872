// if/elseif/else/loop lowered into jumps, and the code of "lua" blocks.
#include <gtest/gtest.h>

#include "parse_helpers.h"

namespace velmora {
namespace {

using test::CheckParse;
using test::ParseScript;
using test::WithCrLf;
using Strings = std::vector<std::string>;

TEST(BlockLowering, ChainsAndLoops) {
    const test::Expected kCases[] = {
        {"[if exp=a]\n[X]\n[elseif exp=b]\n[Y]\n[else]\n[Z]\n[/if]\n[W]\n",
         {"[if \vindex=\"3\" exp=\"a\"]:1", "[X]:2", "[\vgoto \vindex=\"7\"]:0", "[elseif \vindex=\"6\" exp=\"b\"]:3",
          "[Y]:4", "[\vgoto \vindex=\"7\"]:0", "[Z]:6", "[W]:8"}},
        {"[loop]\n[X]\n[/loop]\n[W]\n", {"[loop \vindex=\"3\"]:1", "[X]:2", "[\vgoto \vindex=\"0\"]:0", "[W]:4"}},
        {"[if]\n[/if]\n[W]", {"[if \vindex=\"1\"]:1", "[W]:3"}},
        {"[if]\n[else]\n[/if]", {"[if \vindex=\"2\"]:1", "[\vgoto \vindex=\"2\"]:0"}},
        // The inner chain keeps its own targets; the outer "/if" patches only its own.
        {"[if]\n[if]\n[A]\n[else]\n[B]\n[/if]\n[elseif]\n[C]\n[/if]\n",
         {"[if \vindex=\"6\"]:1", "[if \vindex=\"4\"]:2", "[A]:3", "[\vgoto \vindex=\"5\"]:0", "[B]:5",
          "[\vgoto \vindex=\"8\"]:0", "[elseif \vindex=\"8\"]:7", "[C]:8"}},
        // A chain inside a loop jumps within the loop; the loop jumps back to itself.
        {"[loop]\n[if]\n[A]\n[else]\n[B]\n[/if]\n[/loop]\n",
         {"[loop \vindex=\"6\"]:1", "[if \vindex=\"4\"]:2", "[A]:3", "[\vgoto \vindex=\"5\"]:0", "[B]:5",
          "[\vgoto \vindex=\"0\"]:0"}},
        // Interleaved structures are not checked: each stack is patched on its own.
        {"[if][loop][/if][/loop]", {"[if \vindex=\"2\"]:1", "[loop \vindex=\"3\"]:1", "[\vgoto \vindex=\"1\"]:0"}},
        // Keywords also come as line commands; a written "\vindex" is replaced.
        {"if\n[A]\n[/if]\nloop\n[/loop]", {"[if \vindex=\"2\"]:2", "[A]:2", "[loop \vindex=\"4\"]:5",
                                             "[\vgoto \vindex=\"2\"]:0"}},
        {"[if \vindex=9]\n[/if]", {"[if \vindex=\"1\"]:1"}},
        {"[IF][/If]", {"[IF]:1", "[/If]:1"}},  // case matters
    };
    for (const auto& c : kCases) CheckParse(c);
}

TEST(BlockLowering, StructuresLeftOpenContinueAtTheEndOfTheFile) {
    // Without a target they would read as block 0 and could loop forever.
    const test::Expected kCases[] = {
        {"[X]\n[if]\n[A]\n", {"[X]:1", "[if \vindex=\"3\"]:2", "[A]:3"}},
        {"[if]\n[A]\n[elseif]\n[B]", {"[if \vindex=\"3\"]:1", "[A]:2", "[\vgoto \vindex=\"5\"]:0",
                                      "[elseif \vindex=\"5\"]:3", "[B]:4"}},
        {"[if]\n[A]\n[else]\n[B]", {"[if \vindex=\"3\"]:1", "[A]:2", "[\vgoto \vindex=\"4\"]:0", "[B]:4"}},
        {"[X]\n[loop]\n[A]\n", {"[X]:1", "[loop \vindex=\"3\"]:2", "[A]:3"}},
        {"[if]\n[loop]\n[if]\n[/if]\n", {"[if \vindex=\"3\"]:1", "[loop \vindex=\"3\"]:2", "[if \vindex=\"3\"]:3"}},
    };
    for (const auto& c : kCases) {  // their warnings are the next test's
        SCOPED_TRACE(c.source);
        EXPECT_EQ(ParseScript(c.source).blocks, c.blocks);
    }
}

// Left open, a block silently takes the rest of the file: each is named at
// the line where it opened, in the order of the lines.
TEST(BlockLowering, StructuresLeftOpenAreNamedWhereTheyOpened) {
    const std::string kIf =
        "this [if] is never closed, so the rest of the file belongs to it (and is skipped while its condition is 0): "
        "is its [/if] missing?";
    const std::string kLoop =
        "this [loop] is never closed, so the rest of the file belongs to it and never loops back: is its [/loop] "
        "missing?";
    const std::string kLua =
        "this [lua] block is never closed, so the rest of the file is taken for its code, and none of it runs: is "
        "its [/lua] missing?";
    const struct { const char* source; Strings warnings; } kCases[] = {
        {"[X]\n[if]\n[A]\n", {"(2): " + kIf}},
        {"[if]\n[A]\n[elseif]\n[B]\n[else]\n[C]", {"(1): " + kIf}},  // the chain's first line
        {"[loop]\n[if]\n[/if]\n[A]", {"(1): " + kLoop}},
        {"[if]\n[loop]\n[if]\n[/if]\n", {"(1): " + kIf, "(2): " + kLoop}},
        {"[loop]\n[if]\n", {"(1): " + kLoop, "(2): " + kIf}},
        {"\n[lua]\nx = 1\n[W]\n", {"(2): " + kLua}},
        // Closed ones say nothing.
        {"[if]\n[else]\n[/if]\n[loop]\n[/loop]\n[lua]x=1[/lua]", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(ParseScript(c.source).warnings, c.warnings);
    }
}

TEST(BlockLowering, MisplacedKeywordsWarnAndVanish) {
    const test::Expected kCases[] = {
        {"[elseif]", {}, {"(1): elseif に対応する if が見つかりません。"}},
        {"[else]", {}, {"(1): else に対応する if が見つかりません。"}},
        {"\n[/if]", {}, {"(2): /if に対応する if が見つかりません。"}},
        {"[/loop]", {}, {"(1): /loop に対応する loop が見つかりません。"}},
        {"[if]\n[else]\n[else]\n[/if]",
         {"[if \vindex=\"2\"]:1", "[\vgoto \vindex=\"2\"]:0"}, {"(3): else の次に else がきています。"}},
        {"[if]\n[else]\n[elseif]\n[/if]",
         {"[if \vindex=\"2\"]:1", "[\vgoto \vindex=\"2\"]:0"}, {"(3): else の次に elseif がきています。"}},
    };
    for (const auto& c : kCases) CheckParse(c);
}

TEST(BlockLowering, LuaBlocks) {
    const struct { std::string source; Strings blocks; int32_t charset; } kCases[] = {
        {"[lua]\nlocal a = t[1]; -- ]\n// x\n[/lua]\n[W]\n",
         {"[lua script=\"\nlocal a = t[1]; -- ]\n// x\n\"]:4", "[W]:5"}, kCharsetUtf8},
        {"[lua a=1]x=1[/lua][W]", {"[lua a=\"1\" script=\"x=1\"]:1", "[W]:1"}, kCharsetUtf8},
        {"lua\nx=1\n[/lua]", {"[lua script=\"x=1\n\"]:3"}, kCharsetUtf8},
        {"[lua]\nx = 1\n[W]\n", {"[lua]:4"}, kCharsetUtf8},  // no end mark: the rest of the file is eaten
        // "[/lua]" only at character starts: ー is 0x81 0x5B.
        {"[lua]s=\"\x81\x5B/lua]\"[/lua]", {"[lua script=\"s=\"\x81\x5B/lua]\"\"]:1"}, kCharsetShiftJis},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(ParseScript(c.source, c.charset).blocks, c.blocks);
    }
    // With CR LF the code keeps its CRs and the line is the same.
    EXPECT_EQ(ParseScript(WithCrLf("[lua]\nx=1\n[/lua]")).blocks, Strings{"[lua script=\"\r\nx=1\r\n\"]:3"});
}

}  // namespace
}  // namespace velmora
