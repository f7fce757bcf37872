// Termination signals: the first one asks the game to close; a second one,
// or one while that close is served, ends the process at once. The window
// system asks too, and an end that cannot wait runs the close's saves itself.
#include "platform/termination_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "child_process.h"
#include "temp_folder.h"
#include "thread_refusal.h"

namespace velmora::platform {
namespace {

// A session that ends sends SIGTERM and SIGHUP together: another signal
// right behind the first is the same end, which still closes with its saves.
TEST(TerminationSignals, TheFirstAsksAndASecondEndsAtOnce) {
    const struct {
        const char* name;
        bool takeFirst;  // the main window has begun to close
        int second;
        int afterMs;
        bool ends;
    } kCases[] = {
        {"twice before the close", false, SIGINT, 0, true},
        {"during the close", true, SIGINT, 0, true},
        {"a hang-up with the termination, as a session's end sends them", false, SIGHUP, 0, false},
        {"a hang-up with the termination during the close", true, SIGHUP, 0, false},
        {"another signal a while after", false, SIGHUP, 600, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string end = RunInChild([&c] {
            InstallTerminationSignals();
            raise(c.second == SIGINT ? SIGINT : SIGTERM);
            if (!IsTerminationRequested()) return 1;
            if (c.takeFirst && !TakeTerminationRequest()) return 2;
            usleep(c.afterMs * 1000);
            raise(c.second);
            return 3;  // still running: the second signal was ignored
        });
        EXPECT_EQ(end, c.ends ? "exit " + std::to_string(128 + c.second) : std::string("exit 3"));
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
        EXPECT_EQ(folder.Read("saves.txt"), c.recorded);
    }
}

// Standard error of this process goes to path from here on.
void WriteErrorsTo(const std::string& path) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, STDERR_FILENO);
    close(file);
}

// Without a thread for the watchdog (a cap on threads) the game still
// starts and a signal still asks it to close, and a timer keeps the
// watchdog's time: a main thread that does not take the request in time (a
// driver call that never returns) is ended as the watchdog ends it, one that
// takes it is left to close.
TEST(TerminationSignals, WithoutAThreadForTheWatchdogATimerKeepsItsTime) {
    TempFolder folder;
    const std::string errors = folder.Path() + "/errors.txt";
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "taken" : "not taken");
        const std::string end = RunInChild([&] {
            WriteErrorsTo(errors);
            const int refused = test::CountRefusedThreadStarts();
            test::ScopedThreadRefusal refusal("InstallTerminationSignals");
            InstallTerminationSignals();
            if (test::CountRefusedThreadStarts() != refused + 1) return 1;
            raise(SIGTERM);
            if (!IsTerminationRequested()) return 2;
            if (taken && !TakeTerminationRequest()) return 3;
            const auto busy = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerDelay + 700);
            while (std::chrono::steady_clock::now() < busy) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return 0;
        });
        EXPECT_EQ(end, taken ? "exit 0" : "exit 143");
        const std::string said = folder.Read("errors.txt");
        EXPECT_EQ(said.find("did not answer the termination signal") != std::string::npos, !taken) << said;
        EXPECT_EQ(said.find("watchdog"), std::string::npos) << said;
    }
}

// The timer signals with SIGALRM, which others send too (alarm(), kill):
// only the timer's own is the watchdog's, so that another's ends nothing,
// before a termination signal or while its request waits.
TEST(TerminationSignals, AnotherSigalrmIsNotTheWatchdogs) {
    TempFolder folder;
    const std::string errors = folder.Path() + "/errors.txt";
    const std::string end = RunInChild([&] {
        WriteErrorsTo(errors);
        test::ScopedThreadRefusal refusal("InstallTerminationSignals");
        InstallTerminationSignals();
        raise(SIGALRM);
        raise(SIGTERM);
        raise(SIGALRM);
        return TakeTerminationRequest() ? 0 : 1;
    });
    EXPECT_EQ(end, "exit 0");
    EXPECT_EQ(folder.Read("errors.txt"), "");
}

// An exception that escapes still ends the game through the close's saves,
// with status 1, and standard error says what escaped. The saves run on the
// main thread, never beside a frame of it: from another thread the main
// thread is asked, and ends so at its next frame; when it never comes to
// that, the process ends within the watchdog's delay, without the saves.
TEST(TerminationSignals, AnEscapedExceptionEndsThroughTheCloseSaves) {
    TempFolder folder;
    enum Where { kMainThread, kOtherThread, kOtherThreadWhileTheMainOneIsStuck };
    const struct {
        const char* name;
        Where where;
        const char* saved;
        const char* said;
    } kCases[] = {
        {"on the main thread", kMainThread, "saved on the main thread\n", "std::runtime_error (boom)"},
        {"on another thread", kOtherThread, "saved on the main thread\n", "on another thread: std::runtime_error"},
        {"on another thread, the main one stuck", kOtherThreadWhileTheMainOneIsStuck, "",
         "did not end the game within 1.5 seconds"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string record = folder.Path() + "/saves.txt", errors = folder.Path() + "/errors.txt";
        std::ofstream(record, std::ios::trunc).close();
        const auto start = std::chrono::steady_clock::now();
        const std::string end = RunInChild([&]() -> int {
            alarm(20);  // a hang fails the case instead of the test run
            WriteErrorsTo(errors);
            InstallTerminationSignals();
            const pthread_t mainThread = pthread_self();
            SetCloseSaves([&] {
                const bool onMain = pthread_equal(pthread_self(), mainThread) != 0;
                std::ofstream(record, std::ios::app) << "saved on " << (onMain ? "the main" : "another") << " thread\n";
            });
            if (c.where == kMainThread) {
                try {
                    throw std::runtime_error("boom");
                } catch (...) {
                    std::terminate();  // as at a boundary that lets nothing through
                }
            }
            std::thread([] { throw std::runtime_error("boom"); }).detach();
            for (int frame = 0; frame < 1000; ++frame) {  // frames of 10 ms
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (c.where == kOtherThread) (void)TakeTerminationRequest();
            }
            return 3;  // never ended
        });
        EXPECT_EQ(end, "exit 1");
        EXPECT_EQ(folder.Read("saves.txt"), c.saved);
        EXPECT_NE(folder.Read("errors.txt").find(c.said), std::string::npos) << folder.Read("errors.txt");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    }
}

// An end asked for while another end's saves run waits for them, as long as
// the main thread writes (as the watchdog spares it); saves that hang do not
// hold it for ever: it ends the process within the delay, with status 1,
// saying so on standard error.
TEST(TerminationSignals, ASecondEndWaitsForTheFirstOnlyWhileItWrites) {
    TempFolder folder;
    const struct {
        const char* name;
        bool hang;  // the first end's saves hang; else they write for 2.2 s
        const char* end;
        bool said;
    } kCases[] = {{"saves that write", false, "exit 0", false}, {"saves that hang", true, "exit 1", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string errors = folder.Path() + "/errors.txt";
        const std::string end = RunInChild([&]() -> int {
            alarm(20);  // a hang fails the case instead of the test run
            WriteErrorsTo(errors);
            InstallTerminationSignals();
            std::atomic<bool> saving{false};
            SetCloseSaves([&] {
                saving = true;
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerDelay + 700);
                while (c.hang || std::chrono::steady_clock::now() < until) {
                    if (!c.hang) NoteWriterProgress();
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            });
            std::thread([&saving] {
                while (!saving) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                EndThroughCloseSaves(3);
            }).detach();
            EndThroughCloseSaves(0);
        });
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(folder.Read("errors.txt").find("the close's saves did not end within 1.5 seconds") != std::string::npos, c.said)
            << folder.Read("errors.txt");
    }
}

}  // namespace
}  // namespace velmora::platform
