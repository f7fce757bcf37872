// Termination signals: the first one asks the game to close; a second one,
// or one while that close is served, ends the process at once. The window
// system asks too, and an end that cannot wait runs the close's saves itself.
#include "platform/termination_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>

#include "child_process.h"
#include "temp_folder.h"

namespace velmora::platform {
namespace {

TEST(TerminationSignals, TheFirstAsksAndASecondEndsAtOnce) {
    const struct {
        const char* name;
        bool takeFirst;  // the main window has begun to close
        int second;
    } kCases[] = {
        {"twice before the close", false, SIGTERM},
        {"during the close", true, SIGINT},
        {"a hang-up after an interrupt", false, SIGHUP},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string end = RunInChild([&c] {
            InstallTerminationSignals();
            raise(SIGINT);
            if (!IsTerminationRequested()) return 1;
            if (c.takeFirst && !TakeTerminationRequest()) return 2;
            raise(c.second);
            return 3;  // still running: the second signal was ignored
        });
        EXPECT_EQ(end, "exit " + std::to_string(128 + c.second));
    }
}

// A window destroyed from outside asks once, as a signal does; the game is
// ending from then on, but a signal after it is a first one, which closes
// with the saves rather than ending the process at once.
TEST(TerminationSignals, TheWindowSystemAsksOnceAndASignalAfterItIsAFirstOne) {
    const std::string end = RunInChild([] {
        InstallTerminationSignals();
        if (IsTerminating() || IsTerminationRequested()) return 1;
        RequestTermination();
        if (!IsTerminationRequested() || !IsTerminating()) return 2;
        if (!TakeTerminationRequest() || TakeTerminationRequest()) return 3;
        if (IsTerminationRequested() || !IsTerminating()) return 4;
        raise(SIGTERM);
        return IsTerminationRequested() ? 0 : 5;
    });
    EXPECT_EQ(end, "exit 0");
}

// The close's saves run once, with no box to ask anything, and the process
// then ends as a close does: also when the saves come back to the end (a
// display call among them), and when no saves were set.
TEST(TerminationSignals, AnEndThatCannotWaitRunsTheCloseSavesOnceAndEndsWithZero) {
    TempFolder folder;
    const std::string record = folder.Path() + "/saves.txt";
    const struct {
        const char* name;
        bool set;
        bool comesBack;
        const char* recorded;
    } kCases[] = {
        {"saves", true, false, "saved ending\n"},
        {"saves that come back", true, true, "saved ending\n"},
        {"no saves", false, false, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::ofstream(record, std::ios::trunc).close();
        const std::string end = RunInChild([&]() -> int {
            if (c.set) {
                SetCloseSaves([&] {
                    std::ofstream(record, std::ios::app) << "saved " << (IsTerminating() ? "ending" : "asking") << "\n";
                    if (c.comesBack) EndThroughCloseSaves();
                });
            }
            EndThroughCloseSaves();
        });
        EXPECT_EQ(end, "exit 0");
        std::ostringstream recorded;
        recorded << std::ifstream(record).rdbuf();
        EXPECT_EQ(recorded.str(), c.recorded);
    }
}

}  // namespace
}  // namespace velmora::platform
