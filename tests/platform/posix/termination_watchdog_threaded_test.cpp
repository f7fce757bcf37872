// The watchdog of the termination signals: when the main thread has not
// taken the first signal's request in time (a long call it cannot leave),
// the process ends, within two seconds of the signal, saying why on standard
// error; a request taken in time leaves the process alone, and so does a main
// thread that goes on writing a file (a long save), but not another thread's
// writing, nor writing that stopped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "platform/termination_signals.h"
#include "temp_folder.h"

namespace velmora::platform {
namespace {

constexpr int kBusy = kAnswerDelay + 700;  // ms the child's main thread is busy after the signal
enum Writer { kNobody, kMainThread, kOtherThread };
struct SCase {
    const char* name;
    int takeAfter;  // ms after the signal; -1 never
    Writer writer;
    int writesFor;  // ms after the signal
    const char* end;
    bool said;  // the watchdog's line on standard error
};

// The child: signalled, then busy as a frame in a long call is, past the
// watchdog's delay, taking the request or writing as the case says.
int Signalled(const SCase& c, const std::string& errors) {
    const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDERR_FILENO);
    InstallTerminationSignals();
    raise(SIGTERM);
    const auto signalled = std::chrono::steady_clock::now();
    const auto since = [signalled](int ms) {
        return std::chrono::steady_clock::now() - signalled >= std::chrono::milliseconds(ms);
    };
    if (c.writer == kOtherThread) {
        std::thread([since, writesFor = c.writesFor] {
            while (!since(writesFor)) {
                NoteWriterProgress();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }).detach();
    }
    while (!since(kBusy)) {
        if (c.takeAfter >= 0 && since(c.takeAfter)) (void)TakeTerminationRequest();
        if (c.writer == kMainThread && !since(c.writesFor)) NoteWriterProgress();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

TEST(TerminationWatchdog, EndsAMainThreadThatDoesNotAnswerAndSparesOneThatDoes) {
    TempFolder folder;
    const SCase kCases[] = {
        {"stuck for good", -1, kNobody, 0, "exit 143", true},
        {"taken in time", 200, kNobody, 0, "exit 0", false},
        {"writing all along", -1, kMainThread, kBusy, "exit 0", false},
        {"writing on another thread", -1, kOtherThread, kBusy, "exit 143", true},
        {"stuck after writing", -1, kMainThread, 500, "exit 143", true},
    };
    constexpr size_t kCount = sizeof kCases / sizeof kCases[0];
    // The children run side by side: each waits for the watchdog's delay.
    const auto start = std::chrono::steady_clock::now();
    std::map<pid_t, size_t> children;
    for (size_t i = 0; i < kCount; ++i) {
        const pid_t child = fork();
        if (child == 0) _exit(Signalled(kCases[i], folder.Path() + "/" + std::to_string(i)));
        children[child] = i;
    }
    while (!children.empty()) {
        int status = 0;
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended < 0 || !children.count(ended)) continue;
        const auto took = std::chrono::steady_clock::now() - start;
        const SCase& c = kCases[children[ended]];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EndOf(status), c.end);
        std::ostringstream said;
        said << std::ifstream(folder.Path() + "/" + std::to_string(children[ended])).rdbuf();
        EXPECT_EQ(said.str().find("did not answer the termination signal") != std::string::npos, c.said) << said.str();
        // The watchdog waits 1.5 s; the rest is the child's start and end, which
        // a thread-checking build on a busy machine stretches past a second.
        if (c.said) {
            EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 5000);
        }
        children.erase(ended);
    }
}

}  // namespace
}  // namespace velmora::platform
