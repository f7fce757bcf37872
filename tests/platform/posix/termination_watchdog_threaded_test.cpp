// The watchdog of the termination signals: when the main thread has not
// taken the first signal's request in time (a long call it cannot leave),
// the process ends, within two seconds of the signal, saying why on standard
// error; a request taken in time leaves the process alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "platform/termination_signals.h"
#include "temp_folder.h"

namespace velmora::platform {
namespace {

TEST(TerminationWatchdog, EndsAMainThreadThatDoesNotAnswerAndSparesOneThatDoes) {
    TempFolder folder;
    const struct {
        const char* name;
        int takeAfter;  // ms after the signal; -1 never
        const char* end;
        bool said;  // the watchdog's line on standard error
    } kCases[] = {
        {"stuck for good", -1, "exit 143", true},
        {"taken in time", 200, "exit 0", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string errors = folder.Path() + "/stderr.txt";
        const auto start = std::chrono::steady_clock::now();
        const std::string end = RunInChild([&] {
            const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, STDERR_FILENO);
            InstallTerminationSignals();
            raise(SIGTERM);
            const auto signalled = std::chrono::steady_clock::now();
            // Busy, as a frame in a long call is, past the watchdog's delay.
            while (std::chrono::steady_clock::now() - signalled < std::chrono::milliseconds(kAnswerDelay + 1500)) {
                if (c.takeAfter >= 0 && std::chrono::steady_clock::now() - signalled >=
                                            std::chrono::milliseconds(c.takeAfter))
                    (void)TakeTerminationRequest();
            }
            return 0;
        });
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(end, c.end);
        std::ostringstream said;
        said << std::ifstream(errors).rdbuf();
        EXPECT_EQ(said.str().find("did not answer the termination signal") != std::string::npos, c.said) << said.str();
        // The watchdog waits 1.5 s; the rest is the child's start and end, which
        // a thread-checking build on a busy machine stretches past a second.
        if (c.said) {
            EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 5000);
        }
    }
}

}  // namespace
}  // namespace velmora::platform
