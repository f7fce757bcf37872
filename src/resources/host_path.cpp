// Names of the engine's charsets turned into the host's paths.
#include "resources/host_path.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "platform/charset.h"
#include "resources/globals.h"
#include "resources/string_helpers.h"

namespace velmora {
namespace {

// A host folder and the text the engine holds it as in each charset kind
// (the process entry converts the game folder so for a Shift_JIS game).
struct HostFolder {
    std::string path;
    std::array<std::string, 3> forms;  // by charset kind
};

std::mutex& HostFoldersMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<HostFolder>& HostFolders() {
    static std::vector<HostFolder> folders;
    return folders;
}

size_t KindIndex(int32_t charset) {
    return charset == kCharsetUtf8 ? 2 : charset == kCharsetEucJp ? 1 : 0;  // anything else reads as Shift_JIS
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The longest host folder that name begins with: its path, and where the
// game's part of name starts (0 when there is none).
size_t FindHostFolder(const std::string& name, int32_t charset, std::string& folder) {
    std::lock_guard<std::mutex> lock(HostFoldersMutex());
    size_t longest = 0;
    for (const HostFolder& host : HostFolders()) {
        const std::string& form = host.forms[KindIndex(charset)];
        if (form.size() <= longest || name.compare(0, form.size(), form) != 0) continue;
        if (name.size() > form.size() && !IsSeparator(name[form.size()])) continue;  // "/game" in "/games"
        longest = form.size();
        folder = host.path;
    }
    return longest;
}

}  // namespace

void AddHostFolder(const std::string& path) {
    if (path.empty() || path[0] != '/') return;
    HostFolder folder{path, {}};
    for (const int32_t charset : {kCharsetShiftJis, kCharsetEucJp, kCharsetUtf8})
        folder.forms[KindIndex(charset)] = EngineText(path, charset);
    std::lock_guard<std::mutex> lock(HostFoldersMutex());
    auto& folders = HostFolders();
    const bool known = std::any_of(folders.begin(), folders.end(), [&](const HostFolder& f) { return f.path == path; });
    if (!known) folders.push_back(std::move(folder));
}

void ForgetHostFolders() {
    std::lock_guard<std::mutex> lock(HostFoldersMutex());
    HostFolders().clear();
}

bool ToHostPath(const std::string& name, int32_t charset, std::string& path) {
    if (name.find('\0') != std::string::npos) return true;
    std::string folder;
    const size_t start = FindHostFolder(name, charset, folder);
    std::string mapped;
    const char* p = name.c_str() + start;
    for (size_t n; (n = MultibyteLength(p, charset)) != 0; p += n) {
        if (n == 1 && IsSeparator(*p))
            mapped += '/';
        else
            mapped.append(p, n);
    }
    // Both Japanese code pages keep ASCII as it is: most names need no converter.
    const bool ascii =
        std::all_of(mapped.begin(), mapped.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (charset == kCharsetUtf8 || ascii) {
        path = folder + mapped;
        return false;
    }
    const auto from = charset == kCharsetEucJp ? platform::Codepage::kEucJp : platform::Codepage::kShiftJis;
    std::string converted;
    const bool failed = platform::ConvertCodepage(mapped, from, platform::Codepage::kUtf8, converted);
    path = folder + converted;
    return failed;
}

}  // namespace velmora
