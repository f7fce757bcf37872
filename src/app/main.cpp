// Process entry of the engine: the program's arguments become the command
// line, the engine object is what the main window builds, and the process
// globals are released after everything else.
#include <string>
#include <vector>

#include "platform/d3d11.h"
#include "platform/system_info.h"
#include "platform/window_types.h"
#include "resources/globals.h"
#include "engine/velmora.h"
#include "shell/process_entry.h"
#include "shell/shell_engine.h"

int main(int argc, char** argv) {
    velmora::platform::FitGpuDriverToLimits();  // first: it sets the environment, which no thread may read meanwhile
    velmora::SetShellEngineFactory(&velmora::CreateVelmora);
    if (argc > 0) velmora::platform::SetStartedPath(argv[0]);  // the game folder is the folder it was started from
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = velmora::ProcessMain(velmora::JoinCommandLine(arguments), velmora::platform::SW_SHOWNORMAL);
    velmora::ReleaseProcessGlobals();
    return status;
}
