// The executable's path, the user's folders and the system's version.
#include "platform/system_info.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace velmora::platform {

namespace {

bool IsUsableFolder(const std::string& path) {
    return path.size() > 1 && path[0] == '/';  // absolute, and not the root itself
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// HOME, else the password database; empty when neither gives a usable folder.
std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && IsUsableFolder(WithoutTrailingSlash(home)))
        return WithoutTrailingSlash(home);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        IsUsableFolder(WithoutTrailingSlash(found->pw_dir)))
        return WithoutTrailingSlash(found->pw_dir);
    return std::string();
}

// An XDG base folder: the variable when it holds an absolute path, else home + fallback.
std::string BaseFolder(const char* variable, const std::string& home, const char* fallback) {
    if (const char* value = std::getenv(variable); value && IsUsableFolder(WithoutTrailingSlash(value)))
        return WithoutTrailingSlash(value);
    return home + fallback;
}

// A user folder from user-dirs.dirs (lines such as XDG_DOCUMENTS_DIR="$HOME/Documents"); home when unset.
std::string UserFolder(const char* key, const std::string& home) {
    std::ifstream file(BaseFolder("XDG_CONFIG_HOME", home, "/.config") + "/user-dirs.dirs");
    const std::string prefix = std::string(key) + "=\"";
    std::string line, folder;
    while (std::getline(file, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0 || line.size() < prefix.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        if (IsUsableFolder(WithoutTrailingSlash(value))) folder = WithoutTrailingSlash(value);
    }
    return folder.empty() ? home : folder;
}

}  // namespace

namespace {
std::string& StartedPath() {
    static std::string path;
    return path;
}
}  // namespace

void SetStartedPath(const std::string& path) {
    StartedPath().clear();
    if (path.find('/') == std::string::npos) return;
    if (path[0] == '/') {
        StartedPath() = path;
        return;
    }
    std::string relative = path;
    while (relative.compare(0, 2, "./") == 0) relative.erase(0, 2);
    std::vector<char> folder(4096);
    if (getcwd(folder.data(), folder.size())) StartedPath() = std::string(folder.data()) + "/" + relative;
}

std::string GetModuleFileName() {
    // Not resolved: a link beside a game's data runs that game.
    if (!StartedPath().empty() && access(StartedPath().c_str(), X_OK) == 0) return StartedPath();
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return std::string();
        if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);  // no fixed limit on the length of a path
    }
}

bool GetSpecialFolder(int32_t csidl, std::string& path) {
    const std::string home = HomeFolder();
    if (home.empty()) return true;
    switch (csidl) {
    case CSIDL_PROFILE: path = home; break;
    case CSIDL_PERSONAL:
    case CSIDL_COMMON_DOCUMENTS: path = UserFolder("XDG_DOCUMENTS_DIR", home); break;
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: path = UserFolder("XDG_DESKTOP_DIR", home); break;
    case CSIDL_MYMUSIC: path = UserFolder("XDG_MUSIC_DIR", home); break;
    case CSIDL_MYVIDEO: path = UserFolder("XDG_VIDEOS_DIR", home); break;
    case CSIDL_MYPICTURES: path = UserFolder("XDG_PICTURES_DIR", home); break;
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA: path = BaseFolder("XDG_DATA_HOME", home, "/.local/share"); break;
    default: return true;  // CSIDL_WINDOWS, CSIDL_SYSTEM and the rest have no counterpart here
    }
    return false;
}

bool GetOsVersion(int32_t& major, int32_t& minor) {
    utsname name{};
    if (uname(&name) != 0) return true;
    char* end = nullptr;
    const long parsedMajor = std::strtol(name.release, &end, 10);
    if (end == name.release) return true;
    long parsedMinor = 0;
    if (*end == '.') parsedMinor = std::strtol(end + 1, nullptr, 10);
    major = static_cast<int32_t>(parsedMajor);
    minor = static_cast<int32_t>(parsedMinor);
    return false;
}

}  // namespace velmora::platform
