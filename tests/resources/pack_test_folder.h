// A game folder for pack tests: a fresh temporary folder made the current
// folder (names resolve against it, as beside the executable), with the pack
// registry, miss set, magic paths and root pack name reset before and after.
#pragma once
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pack_writer.h"
#include "resources/file.h"
#include "resources/globals.h"
#include "resources/pack_file.h"
#include "temp_folder.h"

namespace velmora {

// Real files of installed Debian packages (scripts/setup.sh installs them).
inline std::string SamplePngPath() { return VELMORA_CMAKE_TEMPLATES "/Windows/ApplicationIcon.png"; }
inline const char* SampleOggPath() { return "/usr/share/sounds/freedesktop/stereo/alarm-clock-elapsed.oga"; }
inline const char* SampleFontPath() { return "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"; }

inline std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Deterministic bytes of every value.
inline std::string PatternBytes(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Everything left in file, read in pieces whose sizes cycle through pieces.
inline std::string ReadRest(CFile& file, const std::vector<size_t>& pieces = {65536}) {
    std::string out;
    std::vector<char> piece(*std::max_element(pieces.begin(), pieces.end()));
    for (size_t i = 0;; ++i) {
        const uint64_t read = file.Read(piece.data(), pieces[i % pieces.size()]);
        if (read == 0) return out;
        out.append(piece.data(), read);
    }
}

class PackTestFolder : public TempFolder {
public:
    PackTestFolder() : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(Path());
        ResetPackState();
    }
    ~PackTestFolder() {
        ResetPackState();
        std::filesystem::current_path(m_previous);
    }

    void WritePack(const std::string& relative, const std::vector<PackEntryData>& entries, const PackLayout& layout) {
        Write(relative, MakeTestPack(entries, layout));
    }

private:
    static void ResetPackState() {
        ClearPackCache();
        g_magicPaths.clear();
        g_rootPackName = "root.pfs";
    }

    std::filesystem::path m_previous;
};

}  // namespace velmora
