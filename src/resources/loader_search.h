// How a registry of file-format loaders finds the loader for a name: the
// image and the sound loaders search alike.
#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "resources/file.h"
#include "resources/file_name.h"
#include "resources/pack_file.h"

namespace velmora {

// Opens file under name and loads it: first with each loader that claims the
// name's extension (compared case-sensitively), then with any loader
// (loadWithAny), then re-opened as the name with each loader's extensions
// appended, in registration order; the folders are walked once for all. A
// Loader has GetExtensions (a list to fill); loadWith (loader) and
// loadWithAny () load the open file, true on failure. True when nothing loads.
template <typename Loader, typename LoadWith, typename LoadWithAny>
[[nodiscard]] bool LoadByName(CFile& file, const std::string& name, const std::vector<std::shared_ptr<Loader>>& loaders,
                              LoadWith loadWith, LoadWithAny loadWithAny) {
    const CFileSearch search;  // every name tried lies in the same folders
    std::vector<std::string> extensions;
    if (!file.Open(name)) {
        const std::string extension = CFileName(name).GetExtension();
        if (!extension.empty()) {
            for (const auto& loader : loaders) {
                loader->GetExtensions(extensions);
                if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end() &&
                    !loadWith(*loader)) {
                    return false;
                }
            }
        }
        // A wrong or differently cased extension: every loader may still read it.
        if (!loadWithAny()) return false;
    }

    // A name without its extension: try each claimed one.
    for (const auto& loader : loaders) {
        loader->GetExtensions(extensions);
        for (const std::string& extension : extensions) {
            if (!file.Open(name + "." + extension) && !loadWith(*loader)) return false;
        }
    }
    return true;
}

}  // namespace velmora
