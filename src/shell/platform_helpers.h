// The host's answers the engine needs outside its windows: its own path,
// special folders, the system's version, installed fonts, and calls into
// plug-in libraries for the "callnative" tag. Paths and names are UTF-8.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "platform/dynamic_library.h"

namespace velmora {

// The running executable's full path.
std::string GetModuleFilePath();
// The folder of a CSIDL number (Windows' special-folder numbers). True on
// failure, leaving path alone: a folder that cannot be resolved must never
// turn a save path into one under the file-system root.
[[nodiscard]] bool GetSpecialFolderPath(int32_t csidl, std::string& path);
// The system's major and minor version; true on failure.
[[nodiscard]] bool GetWindowsVersion(int32_t& major, int32_t& minor);
// Adds the installed font family names to out, each once. trueTypeOnly keeps
// outline fonts, fixedPitchOnly monospaced ones, shiftJisOnly those that cover Japanese.
void EnumInstalledFonts(std::set<std::string>& out, bool trueTypeOnly, bool fixedPitchOnly, bool shiftJisOnly);

// Calls method of the plug-in library module with parameter and returns the
// text it returns. The library is loaded on the first call and kept; the text
// is handed back to the library's "Delete" export. Empty when the library or
// method is missing, the method returns null, or there is no "Delete" (the
// text cannot be freed, so it is not trusted either). module, method and
// parameter are in the process charset; the plug-in sees parameter unchanged.
std::string CallPluginDll(const std::string& module, const std::string& method, const std::string& parameter);
void FreePluginDlls();         // unloads every plug-in library and empties the map
void ClearPluginModuleMap();   // empties the map without unloading

// Plug-in libraries by the name they were asked for.
extern std::map<std::string, platform::HMODULE> g_pluginModules;

}  // namespace velmora
