// Platform helpers over the host layer.
#include "shell/platform_helpers.h"

#include "platform/font_list.h"
#include "platform/system_info.h"
#include "resources/globals.h"
#include "resources/host_path.h"
#include "resources/string_helpers.h"

namespace velmora {

// Handles are keyed by the module name as the caller passed it, not by the resolved path.
std::map<std::string, platform::HMODULE> g_pluginModules;

namespace {

// The comma expression registers ClearPluginModuleMap during static initialisation. That release
// empties the map without unloading the libraries.
const bool kPluginModulesRegistered =
    (RegisterGlobalRelease(GlobalSlot::kPluginModules, ClearPluginModuleMap), true);

}  // namespace

std::string GetModuleFilePath() {
    return platform::GetModuleFileName();
}

bool GetSpecialFolderPath(int32_t csidl, std::string& path) {
    return platform::GetSpecialFolder(csidl, path);
}

bool GetWindowsVersion(int32_t& major, int32_t& minor) {
    return platform::GetOsVersion(major, minor);
}

void EnumInstalledFonts(std::set<std::string>& out, bool trueTypeOnly, bool fixedPitchOnly, bool shiftJisOnly) {
    // Each flag only narrows the list; with all three false, every family is added. Because out is
    // a set, each name appears once.
    for (const platform::FontFamily& family : platform::EnumFontFamilies()) {
        if ((trueTypeOnly && !family.outline) || (fixedPitchOnly && !family.fixedPitch) ||
            (shiftJisOnly && !family.japanese))
            continue;
        out.insert(family.name);
    }
}

std::string CallPluginDll(const std::string& module, const std::string& method, const std::string& parameter) {
    platform::HMODULE library = nullptr;
    if (auto it = g_pluginModules.find(module); it != g_pluginModules.end()) {
        library = it->second;
    } else {
        std::string path;  // the game's '\' between folders, the host's own folder names as they are
        // A true result from ToHostPath is taken as failure. A failed conversion or load is not
        // cached, so a later call tries again.
        if (ToHostPath(module, g_charset, path)) return std::string();
        library = platform::LoadLibrary(path);
        if (!library) return std::string();
        g_pluginModules[module] = library;
    }
    using PluginFunction = const char* (*)(const char*);
    using DeleteFunction = void (*)(const char*);
    // The export is looked up on every call and must take and return a C string.
    const auto function = reinterpret_cast<PluginFunction>(platform::GetProcAddress(library, method.c_str()));
    if (!function) return std::string();
    const char* returned = function(parameter.c_str());
    if (!returned) return std::string();
    // The text is copied before Delete, since its memory belongs to the library.
    const std::string copy = returned;
    const auto release = reinterpret_cast<DeleteFunction>(platform::GetProcAddress(library, "Delete"));
    // Without a "Delete" export the call returns empty, and the returned text is left to the
    // library.
    if (!release) return std::string();
    release(returned);
    return copy;
}

void FreePluginDlls() {
    // Every cached handle is freed before the map is emptied, so a later call loads the library
    // again.
    for (const auto& entry : g_pluginModules) platform::FreeLibrary(entry.second);
    g_pluginModules.clear();
}

void ClearPluginModuleMap() {
    g_pluginModules.clear();
}

}  // namespace velmora
