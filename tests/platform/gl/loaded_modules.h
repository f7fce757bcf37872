// The shared objects the process has loaded, by file name: a driver the GL
// layer lets go mid-run is no longer among them.
#pragma once
#include <link.h>

#include <set>
#include <string>

namespace velmora::platform {

inline std::set<std::string> LoadedModules() {
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && *info->dlpi_name) static_cast<std::set<std::string>*>(data)->insert(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

// The modules of before that are gone from now.
inline std::set<std::string> ModulesGone(const std::set<std::string>& before) {
    const std::set<std::string> now = LoadedModules();
    std::set<std::string> gone;
    for (const std::string& name : before) {
        if (!now.count(name)) gone.insert(name);
    }
    return gone;
}

}  // namespace velmora::platform
