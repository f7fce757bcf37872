// Large scripts: a file of many thousands of tags loads whole, and one too
// large for the memory left fails to load like a missing file.
#include <sys/resource.h>

#include <string>

#include "child_process.h"
#include "engine_fixture.h"
#include "platform/termination_signals.h"
#include "script/large_script.h"

namespace velmora {
namespace {

using test::EngineTest;
using test::LargeScript;

TEST_F(EngineTest, AScriptOfManyTagsLoadsWhole) {
    Write("large.iet", LargeScript(2u << 20));
    ASSERT_TRUE(Boot("[a]\n"));
    std::string name = "large";
    ASSERT_FALSE(Engine().LoadScript(name));
    const auto& blocks = Engine().GetScripts().at("large.iet");
    ASSERT_GT(blocks.size(), 40000u);
    EXPECT_EQ(blocks[0]->ToString(), "[exit]");
    // The label of line 1000 names the block of line 1001.
    ASSERT_FALSE(Engine().Jump("large.iet", "label1000"));
    const size_t index = static_cast<size_t>(Engine().GetCaret().m_index);
    EXPECT_EQ(blocks[index]->ToString(), "[lyc file=\"image/bg001001\" id=\"立ち絵1\" x=\"201\"]");
    EXPECT_EQ(blocks.GetLine(index), 1020);  // after [exit] and 1000 lines, nine of them three-line conditions
    // A condition deep in the file jumps past its own body.
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks.GetName(i) != "if") continue;
        EXPECT_EQ(blocks[i]->GetAttribute(kJumpIndex), std::to_string(i + 2));
    }
}

// Once the game is asked to end, a long boot script is read no further: the
// start does not fail, no tag of it is kept or run, and the log says why.
// In a child: the request cannot be taken back.
TEST_F(EngineTest, TheGameEndingStopsTheBootScriptsRead) {
    const std::string large = LargeScript(2u << 20);
    const std::string end = RunInChild([&] {
        platform::RequestTermination();
        if (!Boot(large)) return 1;
        if (Engine().GetScripts().count("main.iet")) return 2;
        const std::string log = NewLog();
        return log.find("main.iet: the script was not read to its end, since the game is ending") != std::string::npos
                   ? 0
                   : 3;
    });
    EXPECT_EQ(end, "exit 0");
    // Without the request the same boot reads the whole script.
    ASSERT_TRUE(Boot(large));
    EXPECT_GT(Engine().GetScripts().at("main.iet").size(), 40000u);
}

// A long script read for a jump, a call or a macro, whatever runs the tag
// that asks for it, stops too once the game is ending (here the request came
// and the main window took it, so the script still runs; a short script is
// still read). The read is no failure: nothing says the place is not there,
// and the tag that asked stays to run, with the call stack as it was, so the
// close's save resumes at it and a load runs it again. In a child: the
// request cannot be taken back.
TEST_F(EngineTest, AReadTheGameEndingStopsLeavesTheTagThatAskedForItToRun) {
    Write("large.iet", LargeScript(2u << 20));
    Write("macro.iet", "*far\n" + LargeScript(2u << 20));
    const struct {
        const char* script;
        int32_t index;        // where the position stands after the frame
        const char* pending;  // its first pending tag
    } kCases[] = {
        {"[jump file=large label=label1000]\n[s]\n", 0, ""},
        {"[call file=large label=label1000]\n[s]\n", 0, ""},
        {"[far]\n[s]\n", 0, ""},  // a macro, whose file is long
        {"[lua]\nfunction now(e) e:tag{\"jump\", file = \"large\"} end\n[/lua]\n[calllua function=now]\n[s]\n", 1,
         ""},
        {"[lua]\nfunction later(e) e:enqueueTag{\"call\", file = \"large\"} end\n[/lua]\n"
         "[calllua function=later]\n[s]\n",
         2, "call"},
    };
    const std::string end = RunInChild([&] {
        for (size_t i = 0; i < std::size(kCases); ++i) {
            const int failure = 10 * static_cast<int>(i);
            ResetEngine();
            if (!Boot(kCases[i].script)) return failure + 1;
            if (i == 0) {
                platform::RequestTermination();
                (void)platform::TakeTerminationRequest();
            }
            Engine().Update(0);
            const CCaret& caret = Engine().GetCaret();
            if (caret.m_file != "main.iet" || caret.m_index != kCases[i].index || !Engine().GetCallStack().empty())
                return failure + 2;
            const std::string pending = caret.m_pendingTags.empty() ? "" : caret.m_pendingTags.front().GetName();
            if (pending != kCases[i].pending || caret.m_pendingTags.size() > 1) return failure + 3;
            if (Engine().GetScripts().count("large.iet") || Engine().GetScripts().count("macro.iet")) return failure + 4;
            const std::string log = NewLog();
            if (log.find(": the script was not read to its end, since the game is ending") == std::string::npos)
                return failure + 5;
            if (log.find("見つかりません") != std::string::npos || log.find("未知のタグ") != std::string::npos)
                return failure + 6;
        }
        return 0;
    });
    EXPECT_EQ(end, "exit 0");
}

TEST_F(EngineTest, AScriptTooLargeForMemoryFailsToLoadAndTheEngineGoesOn) {
    if (const char* why = WhyAddressSpaceCannotBeLimited()) GTEST_SKIP() << why;
    const size_t kScriptSize = 16u << 20;
    Write("huge.iet", LargeScript(kScriptSize));
    Write("small.iet", "[b]\n");
    ASSERT_TRUE(Boot("[a]\n"));
    // Room for the text, but not for its blocks as well.
    const std::string end = RunInFreshChild([&] {
        rlimit old{};
        getrlimit(RLIMIT_AS, &old);
        if (!LimitAddressSpaceGrowth(kScriptSize + (8u << 20))) return 2;
        std::string huge = "huge";
        const bool hugeFailed = Engine().LoadScript(huge);
        if (setrlimit(RLIMIT_AS, &old) != 0) return 3;
        std::string small = "small";
        const bool smallFailed = Engine().LoadScript(small);
        const bool kept = Engine().GetScripts().count("huge.iet") != 0;
        return hugeFailed && !smallFailed && !kept ? 0 : 1;
    });
    EXPECT_EQ(end, "exit 0");
}

}  // namespace
}  // namespace velmora
