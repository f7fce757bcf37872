// Mounts arbitrary bytes as a pack file, then opens, seeks and reads every
// entry it lists, in clear and raw mode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/globals.h"
#include "resources/pack_file.h"

namespace {

constexpr size_t kEntriesRead = 8;  // each open also tries a loose file: keep runs quick

// An empty private folder made current, so that loose-file lookups of entry
// names find nothing but the pack itself.
const std::string& PackPath() {
    static const std::string path = [] {
        char folder[] = "/tmp/velmora_fuzz_pack_XXXXXX";
        if (mkdtemp(folder) == nullptr) std::abort();
        std::filesystem::current_path(folder);
        static const std::string made = folder;
        std::atexit([] { std::filesystem::remove_all(made); });
        return std::string(folder) + "/fuzz.pfs";
    }();
    return path;
}

void ReadEntry(velmora::CPackFile& file) {
    char buffer[4096];
    while (file.Read(buffer, sizeof buffer) != 0) {
    }
    (void)file.Seek(-1, SEEK_CUR);
    (void)file.Seek(1, SEEK_CUR);
    (void)file.Seek(-7, SEEK_END);
    file.Read(buffer, 13);
    (void)file.Tell();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string& path = PackPath();
    std::filesystem::remove(path);  // rewriting a truncated file would make ext4 flush it to disk
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), size);
    velmora::ClearPackCache();
    velmora::g_rootPackName = path;
    velmora::CPackFile file;
    // As a patch: the 1000 patch names a root pack looks for would only cost time here.
    const auto pack = file.Mount(path, true);
    if (!pack) return 0;
    std::vector<std::string> names;
    for (const auto& entry : pack->entries) {
        if (names.size() == kEntriesRead) break;
        // Names with folders would send the lookup through the file system's folder packs.
        if (entry.first.find_first_of("/\\:") == std::string::npos) names.push_back(entry.first);
    }
    for (const std::string& name : names) {
        if (file.Open(name)) continue;
        ReadEntry(file);
        file.SetRawMode(1);
        (void)file.Seek(0, SEEK_SET);
        ReadEntry(file);
        file.SetRawMode(0);
    }
    return 0;
}
