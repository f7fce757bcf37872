// Starting programs from Lua without a shell, the Windows command-line split
// their options go through, and the members of other platforms.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lua/command_line.h"
#include "lua/recording_lua_engine.h"
#include "temp_folder.h"

namespace velmora {
namespace {

TEST(CommandLineTest, SplitsAsAWindowsProgramDoes) {
    const struct {
        const char* line;
        std::vector<std::string> arguments;
    } kCases[] = {
        {"", {}},
        {"  a\tb  c ", {"a", "b", "c"}},
        {"-c \"exit 3\"", {"-c", "exit 3"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"\"\" x", {"", "x"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},        // \" is a quote
        {"a\\\\b \\\\\\\\\"c d\"", {"a\\\\b", "\\\\c d"}},  // backslashes count only before a quote
        {"\"a\"\"b\"", {"a\"b"}},                     // "" inside quotes
        {"\"open end", {"open end"}},
        {"trail\\", {"trail\\"}},
        {"; touch x", {";", "touch", "x"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitCommandLine(c.line), c.arguments);
    }
}

using LuaSystemMembersTest = LuaTest;

TEST_F(LuaSystemMembersTest, ProgramsRunWithTheirExitCode) {
    Expect("assert(e:callShellExecute{file = '/bin/sh', option = '-c \"exit 3\"', block = true} == 3)\n"
           "assert(e:callShellExecute{file = 'sh', option = '-c \"kill -9 $$\"', block = true} == 137)\n"
           "assert(e:callShellExecute{file = 'true', block = true} == 0)\n"
           "assert(e:callShellExecute{file = '', block = true} == 0)\n"  // nothing started
           "assert(e:callShellExecute(1) == nil)",
           "Lua: callShellExecuteの引数が不正です\n");
}

TEST_F(LuaSystemMembersTest, OptionsNeverReachAShell) {
    TempFolder folder;
    const std::string marker = folder.Path() + "/x";
    // The options are arguments of echo, so "touch" never runs.
    Install(("assert(e:callShellExecute{file = 'echo', option = 'a; touch " + marker +
             "', block = true} == 0)").c_str());
    EXPECT_FALSE(folder.Exists("x"));
}

TEST_F(LuaSystemMembersTest, WithoutBlockAProgramStillRunningGives259) {
    TempFolder folder;
    const std::string fifo = folder.Path() + "/gate";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The child waits on the pipe until the test opens it, so it surely still runs when the member returns.
    Install(("assert(e:callShellExecute{file = 'sh', option = '-c \"read x < " + fifo + "\"'} == 259)").c_str());
    std::FILE* gate = std::fopen(fifo.c_str(), "w");
    ASSERT_NE(gate, nullptr);
    std::fputs("go\n", gate);
    std::fclose(gate);
}

TEST_F(LuaSystemMembersTest, OtherPlatformsMembersOnlyLog) {
    Expect("assert(e:dumpMemoryStatus() == nil) e:callOeAPI{} e:callOeAPI(1) e:writeClipboard(1)\n"
           "e:writeClipboard('コピー')",
           "Lua: dumpMemoryStatusはVitaのみをサポートします\nLua: callOeAPIはSwitchのみをサポートします\n"
           "Lua: callOeAPIの引数が不正です\nLua: writeClipboardの引数が不正です\n");
}

}  // namespace
}  // namespace velmora
