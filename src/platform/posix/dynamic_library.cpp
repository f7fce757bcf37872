// Plug-in libraries over dlopen.
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <strings.h>

#include <string>

#include "platform/file_system.h"
#include "platform/repeated_lines.h"
#include "platform/system_info.h"

namespace velmora::platform {

namespace {

std::string HostLibraryName(std::string name) {
    if (name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".dll") == 0)
        name.replace(name.size() - 4, 4, ".so");
    return name;
}

// A script may call a plug-in that does not load again and again: each is
// said once, then with the count of the rest.
void SayNotLoaded(const std::string& path, const std::string& why) {
    WriteRepeatedLine("plug-in " + path, "plug-in: " + why);
}

HMODULE Refuse(const std::string& path) {
    SayNotLoaded(path, path + " is no regular file");
    return nullptr;
}

}  // namespace

HMODULE LoadLibrary(const std::string& name) {
    const std::string library = HostLibraryName(name);
    void* handle = nullptr;
    if (library.find('/') == std::string::npos) {
        const std::string executable = GetModuleFileName();
        const std::string beside = executable.substr(0, executable.rfind('/') + 1) + library;
        if (!executable.empty() && access(beside.c_str(), F_OK) == 0) {
            // A pipe or a device there would keep dlopen's read waiting.
            if (!IsReadableRegularFile(beside)) return Refuse(beside);
            handle = dlopen(beside.c_str(), RTLD_NOW);
        }
    }
    if (!handle && library.find('/') != std::string::npos && !IsReadableRegularFile(library)) return Refuse(library);
    if (!handle) handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) SayNotLoaded(library, dlerror());
    return static_cast<HMODULE>(handle);
}

void* GetProcAddress(HMODULE module, const char* name) {
    return module && name ? dlsym(module, name) : nullptr;
}

bool FreeLibrary(HMODULE module) {
    return module && dlclose(module) == 0;
}

}  // namespace velmora::platform
