// The termination signals as a request flag, the watchdog that ends the
// process when nobody takes it, the close's saves for an end that cannot
// wait, and std::terminate's handler, which ends through them too. The
// signal handler only sets flags and posts a semaphore, both safe inside a
// signal handler.
#include "platform/termination_signals.h"

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <mutex>
#include <string>
#include <typeinfo>

#include "platform/thread_start.h"

namespace velmora::platform {
namespace {

// Lock-free atomics: shared by the handler, the main thread and the watchdog.
std::atomic<int> g_requested{0};  // set by the handler, taken by the main window
std::atomic<int> g_taken{0};      // a request is being served: a further signal ends at once
std::atomic<int> g_signal{0};     // the first signal's number
std::atomic<int64_t> g_signalAt{0};  // ms, monotonic: when it came
std::atomic<int> g_asked{0};      // RequestTermination waits to be taken
std::atomic<int> g_closing{0};    // the window system ended the game: no signal, but no box either
std::atomic<int64_t> g_lastProgress{0};  // ms, monotonic: the main thread's last writer step
std::atomic<int> g_escaped{0};    // an exception escaped on another thread: the main thread ends with this status
sem_t g_signalled;                // posted by the first signal
sem_t g_answered;                 // posted when the main thread takes the request
static_assert(std::atomic<int>::is_always_lock_free, "the handler may touch only lock-free atomics");
static_assert(std::atomic<int64_t>::is_always_lock_free, "the watchdog reads it beside a writer");

pthread_t g_mainThread;
std::atomic<bool> g_installed{false};  // g_mainThread is set

std::mutex g_savesMutex;
std::function<void()> g_closeSaves;

int64_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

timespec AtMs(int64_t ms) {
    timespec at{};
    at.tv_sec = static_cast<time_t>(ms / 1000);
    at.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    return at;
}

// Where the system gives no thread for the watchdog, a timer keeps its time:
// the first signal sets it, and its own signal's handler judges as the
// watchdog does. Both calls are safe inside a signal handler.
timer_t g_watchdogTimer;
std::atomic<bool> g_timerWatches{false};

void SetWatchdogTimer(int64_t at) {
    itimerspec when{};
    when.it_value = AtMs(at);
    timer_settime(g_watchdogTimer, TIMER_ABSTIME, &when, nullptr);
}

// A session that ends sends SIGHUP right behind its SIGTERM: another signal
// so close behind the first is the same end, not the player insisting.
constexpr int64_t kSameEnd = 500;  // ms

void OnTerminationSignal(int signal) {
    if (g_requested.load() || g_taken.load()) {
        if (signal != g_signal.load() && NowMs() - g_signalAt.load() < kSameEnd) return;
        _exit(128 + signal);  // the player insists
    }
    g_signalAt.store(NowMs());
    g_signal.store(signal);
    g_requested.store(1);
    sem_post(&g_signalled);
    if (g_timerWatches.load()) SetWatchdogTimer(g_signalAt.load() + kAnswerDelay);
}

// The watchdog's verdict once the delay ran out unanswered: a main thread
// that writes a long file is not stuck, and is given the delay again from
// its last step (the time returned); any other ends the process here.
int64_t SpareOrEnd() {
    const int64_t spared = g_lastProgress.load() + kAnswerDelay;
    if (spared > NowMs()) return spared;
    static const char kMessage[] =
        "velmora: the game did not answer the termination signal within 1.5 seconds; it ends now.\n";
    (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    _exit(128 + g_signal.load());
}

void Watch() {
    while (sem_wait(&g_signalled) != 0) {
    }
    timespec deadline = AtMs(NowMs() + kAnswerDelay);
    while (sem_clockwait(&g_answered, CLOCK_MONOTONIC, &deadline) != 0) {
        if (errno == ETIMEDOUT) deadline = AtMs(SpareOrEnd());  // else interrupted
    }
}

void OnWatchdogTimer(int, siginfo_t* info, void*) {
    if (info->si_code != SI_TIMER || g_taken.load()) return;  // another's SIGALRM, or the request was taken
    SetWatchdogTimer(SpareOrEnd());
}

// True when the timer cannot be had either.
bool WatchWithTimer() {
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    if (timer_create(CLOCK_MONOTONIC, &event, &g_watchdogTimer) != 0) return true;
    struct sigaction action {};
    action.sa_sigaction = OnWatchdogTimer;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    sigaction(SIGALRM, &action, nullptr);
    g_timerWatches.store(true);
    return false;
}

// For a thread that waits for another to end the process: it ends it
// itself, saying why, once the main thread has not written for kAnswerDelay
// since the wait began (a main thread that writes is not stuck).
[[noreturn]] void EndUnlessEndedInTime(const char* why, int status) {
    const int64_t start = NowMs();
    for (;;) {
        const int64_t deadline = std::max(start, g_lastProgress.load()) + kAnswerDelay;
        const int64_t now = NowMs();
        if (now >= deadline) break;
        const timespec nap = {0, static_cast<long>(std::min<int64_t>(deadline - now, 50)) * 1000000L};
        nanosleep(&nap, nullptr);
    }
    (void)!write(STDERR_FILENO, why, std::char_traits<char>::length(why));
    _exit(status);
}

// The type and text of the exception being handled, for a line.
std::string DescribeEscaped() {
    const std::exception_ptr escaped = std::current_exception();
    if (!escaped) return "no exception (std::terminate was called directly)";
    const std::type_info* type = abi::__cxa_current_exception_type();
    int failed = 0;
    char* readable = type ? abi::__cxa_demangle(type->name(), nullptr, nullptr, &failed) : nullptr;
    std::string text = readable ? readable : type ? type->name() : "an exception";
    std::free(readable);
    try {
        std::rethrow_exception(escaped);
    } catch (const std::exception& exception) {
        text += std::string(" (") + exception.what() + ")";
    } catch (...) {
    }
    return text;
}

// std::terminate's handler: whatever escaped still ends the game through the
// close's saves. They run on the main thread, never beside a frame of it: from
// another thread, it is asked to end at its next frame.
[[noreturn]] void EndAfterEscape() {
    const bool mainThread = !g_installed.load() || pthread_equal(pthread_self(), g_mainThread);
    std::fprintf(stderr, "velmora: an exception escaped%s: %s; the game saves as at a close and ends\n",
                 mainThread ? "" : " on another thread", DescribeEscaped().c_str());
    if (mainThread) EndThroughCloseSaves(EXIT_FAILURE);
    g_escaped.store(EXIT_FAILURE);
    RequestTermination();
    EndUnlessEndedInTime("velmora: the main thread did not end the game within 1.5 seconds of the exception; "
                         "it ends now, without its saves.\n",
                         EXIT_FAILURE);
}

}  // namespace

void InstallTerminationSignals() {
    static const bool watching = [] {
        g_mainThread = pthread_self();
        g_installed.store(true);
        sem_init(&g_signalled, 0, 0);
        sem_init(&g_answered, 0, 0);
        // The watchdog takes none of the signals, so that they interrupt the
        // main thread's system calls as they always did.
        sigset_t blocked, previous;
        sigemptyset(&blocked);
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&blocked, signal);
        pthread_sigmask(SIG_BLOCK, &blocked, &previous);
        if (StartDetachedThread([] { Watch(); }) && WatchWithTimer()) {
            std::fprintf(stderr, "velmora: the system gives the game neither a thread nor a timer for its watchdog (a "
                                 "cap on threads or processes, or no memory), so a game that does not answer a "
                                 "termination signal is not ended by it; the game starts all the same\n");
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        std::set_terminate(EndAfterEscape);
        return true;
    }();
    (void)watching;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);  // one handler at a time: a second signal sees the first's flags
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool IsTerminationRequested() { return g_requested.load() != 0 || g_asked.load() != 0; }

bool IsTerminating() { return g_requested.load() || g_taken.load() || g_closing.load(); }

bool TakeTerminationRequest() {
    if (const int status = g_escaped.load()) EndThroughCloseSaves(status);  // between the main thread's frames
    if (g_requested.load()) {
        g_taken.store(1);
        g_requested.store(0);
        sem_post(&g_answered);
        return true;
    }
    // A request of the window system is no signal: a signal after it is
    // still a first one, which the watchdog stands behind.
    return g_asked.exchange(0) != 0;
}

void RequestTermination() {
    g_closing.store(1);
    g_asked.store(1);
}

void NoteWriterProgress() {
    if (g_installed.load() && pthread_equal(pthread_self(), g_mainThread)) g_lastProgress.store(NowMs());
}

void SetCloseSaves(std::function<void()> saves) {
    std::lock_guard<std::mutex> lock(g_savesMutex);
    g_closeSaves = std::move(saves);
}

void EndThroughCloseSaves(int status) {
    static std::atomic<bool> started{false};
    thread_local bool saving = false;  // this thread runs the saves
    if (!saving) {
        // The first caller ends the process, unless its saves hang.
        if (started.exchange(true))
            EndUnlessEndedInTime("velmora: the close's saves did not end within 1.5 seconds; the game ends "
                                 "without them.\n",
                                 EXIT_FAILURE);
        saving = true;
        g_closing.store(1);  // no box asks during the saves
        std::function<void()> saves;
        {
            std::lock_guard<std::mutex> lock(g_savesMutex);
            saves = g_closeSaves;
        }
        try {
            if (saves) saves();
        } catch (...) {  // nothing escapes the close: what is saved stays saved
            std::fprintf(stderr, "velmora: the close's saves stopped at an exception: %s\n", DescribeEscaped().c_str());
        }
    }
    // Also when the saves themselves came back here: nothing more can be done.
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace velmora::platform
