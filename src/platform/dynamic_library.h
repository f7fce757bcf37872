// Plug-in libraries, shaped like the Windows calls of the same names.
#pragma once
#include <string>

namespace velmora::platform {

struct HMODULE__;
using HMODULE = HMODULE__*;

// Loads a shared library by its host path; a name ending in ".dll" (any
// case) loads the ".so" of the same name. A bare name is looked for beside
// the executable first, then where the system keeps libraries. Null on
// failure (the reason goes to standard error).
HMODULE LoadLibrary(const std::string& name);
void* GetProcAddress(HMODULE module, const char* name);  // null when not exported
bool FreeLibrary(HMODULE module);

}  // namespace velmora::platform
