// The termination signals as a request flag, and the watchdog that ends the
// process when nobody takes it. The handler only sets flags and posts a
// semaphore, both safe inside a signal handler.
#include "platform/termination_signals.h"

#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <initializer_list>
#include <thread>

namespace velmora::platform {
namespace {

// Lock-free atomics: shared by the handler, the main thread and the watchdog.
std::atomic<int> g_requested{0};  // set by the handler, taken by the main window
std::atomic<int> g_taken{0};      // a request is being served: a further signal ends at once
std::atomic<int> g_signal{0};     // the first signal's number
sem_t g_signalled;                // posted by the first signal
sem_t g_answered;                 // posted when the main thread takes the request
static_assert(std::atomic<int>::is_always_lock_free, "the handler may touch only lock-free atomics");

void OnTerminationSignal(int signal) {
    if (g_requested.load() || g_taken.load()) _exit(128 + signal);  // the player insists
    g_signal.store(signal);
    g_requested.store(1);
    sem_post(&g_signalled);
}

void Watch() {
    while (sem_wait(&g_signalled) != 0) {
    }
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += kAnswerDelay / 1000;
    deadline.tv_nsec += static_cast<long>(kAnswerDelay % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        ++deadline.tv_sec;
        deadline.tv_nsec -= 1000000000L;
    }
    while (sem_clockwait(&g_answered, CLOCK_MONOTONIC, &deadline) != 0) {
        if (errno != ETIMEDOUT) continue;  // interrupted
        static const char kMessage[] =
            "velmora: the game did not answer the termination signal within 1.5 seconds; it ends now.\n";
        (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
        _exit(128 + g_signal.load());
    }
}

}  // namespace

void InstallTerminationSignals() {
    static const bool watching = [] {
        sem_init(&g_signalled, 0, 0);
        sem_init(&g_answered, 0, 0);
        // The watchdog takes none of the signals, so that they interrupt the
        // main thread's system calls as they always did.
        sigset_t blocked, previous;
        sigemptyset(&blocked);
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&blocked, signal);
        pthread_sigmask(SIG_BLOCK, &blocked, &previous);
        std::thread(Watch).detach();
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return true;
    }();
    (void)watching;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool IsTerminationRequested() { return g_requested.load() != 0; }

bool TakeTerminationRequest() {
    if (!g_requested.load()) return false;
    g_taken.store(1);
    g_requested.store(0);
    sem_post(&g_answered);
    return true;
}

}  // namespace velmora::platform
