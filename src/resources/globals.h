// Values and containers that live for the whole process rather than inside an
// object. Containers whose element types belong to another subsystem (packs,
// windows, tweens, sound, fonts) are defined beside those types; all of them
// take their place in the one exit order below.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace velmora {

class CDynamicVariables;
class ISerializerExtension;

// Plain values.
extern int32_t g_charset;            // charset kind of files and script text: 0 Shift_JIS, 1 EUC-JP, 2 UTF-8
extern bool g_timerResolutionSet;    // timeBeginPeriod(1) has been asked for
extern bool g_tweenUpdating;         // the tween registry is advancing its tweens
extern CDynamicVariables* g_settingsStore;
extern std::array<uint8_t, 20> g_directoryKey;  // XOR key of pack directories, versions 3, 5, 7 and 9

// Containers of this subsystem.
extern std::map<std::string, std::string> g_magicPaths;  // ":key" -> folder, set from Lua
extern std::string g_rootPackName;                       // "root.pfs" until the process entry sets it
extern std::string g_folderPackExtension;                // ".pfs"
extern std::unordered_set<std::string> g_packMisses;     // names found in no pack and no folder
extern std::recursive_mutex g_packMutex;                 // guards the pack registry, misses and root name
extern std::set<std::string> g_installedFontFamilies;
// Payload writers of the serializer, tried in this order; the save data appends its own.
extern std::vector<std::shared_ptr<ISerializerExtension>> g_serializerExtensions;

// The process globals in the order they come into being; they are released
// in the reverse order by ReleaseProcessGlobals, after the process entry has
// deleted the main window and the settings store.
enum class GlobalSlot {
    kMagicPaths,
    kSharedSoundDevice,
    kFontAtlasTable,
    kGlyphCacheTable,
    kSharedFontFaces,
    kRootPackName,
    kFolderPackExtension,
    kPackRegistry,
    kPackMisses,
    kPackMutex,
    kPluginModules,
    kPrerenderedFontFiles,
    kSerializerExtensions,
    kSoundManagers,
    kInstalledFontFamilies,
    kTweenTables,
    kWindowList,
    kCount
};

// The subsystem that owns a global registers how to empty it; globals holding
// library resources (sound device, fonts, plug-ins) must be released while
// those libraries still work, not by static destructors after main returns.
void RegisterGlobalRelease(GlobalSlot slot, std::function<void()> release);
void ReleaseProcessGlobals();

}  // namespace velmora
