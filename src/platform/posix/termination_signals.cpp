// The termination signals as a request flag; the handler only sets it.
#include "platform/termination_signals.h"

#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace velmora::platform {
namespace {

volatile sig_atomic_t g_requested = 0;  // set by the handler, taken by the main window
volatile sig_atomic_t g_taken = 0;      // a request is being served: a further signal ends at once

void OnTerminationSignal(int signal) {
    if (g_requested || g_taken) _exit(128 + signal);  // the player insists
    g_requested = 1;
}

}  // namespace

void InstallTerminationSignals() {
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool IsTerminationRequested() { return g_requested != 0; }

bool TakeTerminationRequest() {
    if (!g_requested) return false;
    g_taken = 1;
    g_requested = 0;
    return true;
}

}  // namespace velmora::platform
