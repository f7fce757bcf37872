// Termination signals: the first one asks the game to close; a second one,
// or one while that close is served, ends the process at once.
#include "platform/termination_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "child_process.h"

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

}  // namespace
}  // namespace velmora::platform
