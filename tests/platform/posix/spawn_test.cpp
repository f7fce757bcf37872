// Starting programs without a shell: exit codes, signals, where their output
// goes, which descriptors they see, and what counts as a program.
#include "platform/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "thread_refusal.h"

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

// This process's children that have ended and wait to be reaped.
std::set<pid_t> Zombies() {
    std::set<pid_t> zombies;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
        std::istringstream fields(line.substr(line.rfind(')') + 1));  // the name may hold blanks
        char state = 0;
        pid_t parent = 0;
        if (fields >> state >> parent && state == 'Z' && parent == getpid())
            zombies.insert(static_cast<pid_t>(std::stoi(entry.path().filename().string())));
    }
    return zombies;
}

// A program not waited for, whose reaper the system gives no thread (a cap
// on threads), still runs; the next start reaps it once it has ended, so
// that no zombie stays.
TEST(SpawnTest, AChildWithoutAThreadToReapItIsReapedByTheNextStart) {
    const std::set<pid_t> before = Zombies();
    int32_t code = -1;
    {
        test::ScopedThreadRefusal refusal("ReapLater");
        const int refused = test::CountRefusedThreadStarts();
        ASSERT_FALSE(RunProgram({"sleep", "0.2"}, false, code));
        EXPECT_EQ(code, kStillActive);
        EXPECT_EQ(test::CountRefusedThreadStarts(), refused + 1);
    }
    std::set<pid_t> ended;
    for (int tries = 0; tries < 500 && ended.size() <= before.size(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ended = Zombies();
    }
    ASSERT_EQ(ended.size(), before.size() + 1) << "the child has ended";
    ASSERT_FALSE(RunProgram({"true"}, true, code));
    EXPECT_EQ(Zombies(), before);
}

}  // namespace
}  // namespace velmora::platform
