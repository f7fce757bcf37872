// Starting programs without a shell: exit codes, signals, where their output
// goes, which descriptors they see, and what counts as a program.
#include "platform/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace velmora::platform {
namespace {

TEST(SpawnTest, RunProgramGivesTheExitCodeOrTheSignal) {
    const struct {
        std::vector<std::string> arguments;
        int32_t code;
    } kCases[] = {
        {{"/bin/sh", "-c", "exit 3"}, 3},
        {{"sh", "-c", "kill -TERM $$"}, 128 + 15},
        {{"true"}, 0},
        {{"sh", "-c", "exit 300"}, 300 & 0xff},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.arguments.back());
        int32_t code = -1;
        ASSERT_FALSE(RunProgram(c.arguments, true, code));
        EXPECT_EQ(code, c.code);
    }
    int32_t code = -1;
    EXPECT_TRUE(RunProgram({"no-such-program-here"}, true, code));
    EXPECT_TRUE(RunProgram({}, true, code));
    EXPECT_EQ(code, -1);  // untouched when nothing started
}

TEST(SpawnTest, OutputGoesToStandardErrorAndOurDescriptorsStayOurs) {
    const int ours = open("/dev/null", O_RDONLY);  // no close-on-exec
    ASSERT_GE(ours, 3);
    const std::string probe = "[ -e /proc/self/fd/" + std::to_string(ours) + " ] && exit 7; echo hello";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int32_t code = -1;
    ASSERT_FALSE(RunProgram({"sh", "-c", probe}, true, code));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    close(ours);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "hello\n");
}

TEST(SpawnTest, ProgramsArePathsOrNamesOnThePath) {
    const struct {
        const char* name;
        bool program;
    } kCases[] = {
        {"/bin/sh", true}, {"sh", true}, {"/tmp", false}, {"/etc/passwd", false},
        {"no-such-program-here", false}, {"", false}, {"https://example.org/", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsProgram(c.name), c.program);
    }
}

}  // namespace
}  // namespace velmora::platform
