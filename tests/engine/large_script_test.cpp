// Large scripts: a file of many thousands of tags loads whole, and one too
// large for the memory left fails to load like a missing file.
#include <sys/resource.h>

#include <cstdlib>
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
// start does not fail, no tag of it is kept or run, and the log says why. A
// script that a jump reads then is still read whole, so the jump happens and
// the close saves the place the script reached. In a child: the request
// cannot be taken back.
TEST_F(EngineTest, TheGameEndingStopsTheBootScriptsReadButNotAJumps) {
    const std::string large = LargeScript(2u << 20);
    Write("large.iet", large);
    const std::string end = RunInChild([&] {
        platform::RequestTermination();
        if (!Boot(large)) return 1;
        if (Engine().GetScripts().count("main.iet")) return 2;
        if (NewLog().find("main.iet: the script was not read to its end, since the game is ending") ==
            std::string::npos)
            return 3;
        if (Engine().Jump("large.iet", "label1000")) return 4;
        return Engine().GetScripts().at("large.iet").size() > 40000u ? 0 : 5;
    });
    EXPECT_EQ(end, "exit 0");
    // Without the request the same boot reads the whole script.
    ASSERT_TRUE(Boot(large));
    EXPECT_GT(Engine().GetScripts().at("main.iet").size(), 40000u);
}

TEST_F(EngineTest, AScriptTooLargeForMemoryFailsToLoadAndTheEngineGoesOn) {
    if (const char* why = WhyAddressSpaceCannotBeLimited()) GTEST_SKIP() << why;
    const size_t kScriptSize = 16u << 20;
    Write("huge.iet", LargeScript(kScriptSize));
    Write("small.iet", "[b]\n");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(Boot("[a]\n"));
    // In a child process: room for the text, but not for its blocks as well.
    EXPECT_EXIT(
        {
            rlimit old{};
            getrlimit(RLIMIT_AS, &old);
            if (!LimitAddressSpaceGrowth(kScriptSize + (8u << 20))) std::_Exit(2);
            std::string huge = "huge";
            const bool hugeFailed = Engine().LoadScript(huge);
            if (setrlimit(RLIMIT_AS, &old) != 0) std::_Exit(3);
            std::string small = "small";
            const bool smallFailed = Engine().LoadScript(small);
            const bool kept = Engine().GetScripts().count("huge.iet") != 0;
            std::_Exit(hugeFailed && !smallFailed && !kept ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velmora
