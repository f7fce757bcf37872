// A logout, "kill" or Ctrl+C asks the game to close as its window's close
// button would: SIGTERM, SIGINT and SIGHUP are turned into a request that the
// main window takes once per frame. A second signal ends the process at once.
#pragma once

namespace velmora::platform {

void InstallTerminationSignals();
bool TakeTerminationRequest();  // true once after a signal arrived
bool IsTerminationRequested();  // a signal waits to be taken

}  // namespace velmora::platform
