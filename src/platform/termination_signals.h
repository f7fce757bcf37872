// A logout, "kill" or Ctrl+C asks the game to close as its window's close
// button would: SIGTERM, SIGINT and SIGHUP are turned into a request that the
// main window takes once per frame. A second signal ends the process at once,
// and so does a watchdog when the main thread has not taken the first within
// kAnswerDelay (it is stuck in a long call: a pattern, a decoder, a system
// call), saying so on standard error.
#pragma once
#include <cstdint>

namespace velmora::platform {

constexpr uint32_t kAnswerDelay = 1500;  // ms from the first signal to the watchdog's end

void InstallTerminationSignals();  // and starts the watchdog's thread, once
bool TakeTerminationRequest();  // true once after a signal arrived
bool IsTerminationRequested();  // a signal waits to be taken

}  // namespace velmora::platform
