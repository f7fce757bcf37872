// The process-wide globals of the resources subsystem and the exit order of all.
#include "resources/globals.h"

#include <vector>

#include "resources/read_names.h"

namespace velmora {

int32_t g_charset = 0;
bool g_timerResolutionSet = false;
bool g_tweenUpdating = false;
CDynamicVariables* g_settingsStore = nullptr;
std::array<uint8_t, 20> g_directoryKey{};

std::map<std::string, std::string> g_magicPaths;
std::string g_rootPackName = "root.pfs";
std::string g_folderPackExtension = kPackExtension;
std::unordered_set<std::string> g_packMisses;
std::recursive_mutex g_packMutex;
std::set<std::string> g_installedFontFamilies;
std::vector<std::shared_ptr<ISerializerExtension>> g_serializerExtensions;

namespace {

// One release per slot; this subsystem's own containers are filled in here,
// the others by their owners.
std::vector<std::function<void()>>& Releases() {
    static std::vector<std::function<void()>> releases = [] {
        std::vector<std::function<void()>> r(static_cast<size_t>(GlobalSlot::kCount));
        r[static_cast<size_t>(GlobalSlot::kMagicPaths)] = [] { g_magicPaths.clear(); };
        r[static_cast<size_t>(GlobalSlot::kPackMisses)] = [] { g_packMisses.clear(); };
        r[static_cast<size_t>(GlobalSlot::kSerializerExtensions)] = [] { g_serializerExtensions.clear(); };
        r[static_cast<size_t>(GlobalSlot::kInstalledFontFamilies)] = [] { g_installedFontFamilies.clear(); };
        return r;
    }();
    return releases;
}

}  // namespace

void RegisterGlobalRelease(GlobalSlot slot, std::function<void()> release) {
    Releases()[static_cast<size_t>(slot)] = std::move(release);
}

void ReleaseProcessGlobals() {
    auto& releases = Releases();
    for (auto it = releases.rbegin(); it != releases.rend(); ++it) {
        if (*it) (*it)();
        *it = nullptr;
    }
}

}  // namespace velmora
