// Named mutexes as flock locks on files in a folder of the player's own.
#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_system.h"
#include "platform/posix/players_own_file.h"
#include "platform/system_info.h"

namespace velmora::platform {

namespace {

// Only its owner, the player, may add, remove or rename what it holds.
bool IsPlayersOwnFolder(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The runtime folder when it is the player's own; else the engine's folder
// in the player's data folder, made for the player alone when missing;
// empty when neither is.
std::string LockFolder() {
    struct stat info;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && stat(runtime, &info) == 0 && IsPlayersOwnFolder(info)) return runtime;
    std::string data;
    if (GetSpecialFolder(CSIDL_LOCAL_APPDATA, data)) return {};
    const std::string folder = data + "/" + kEngineDataFolder;
    MakePrivateFolders(folder);
    return lstat(folder.c_str(), &info) == 0 && IsPlayersOwnFolder(info) ? folder : std::string();
}

bool IsPlainNameByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

NamedMutexResult Fail(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return NamedMutexResult::kFailed;
}

// The open lock file at path, made when missing, or -1 with why not in
// words that follow the file's name.
int OpenLockFile(const std::string& path, std::string& why) {
    // O_EXCL|O_NOFOLLOW: a file made now is ours; one already there is looked at first.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPlayersOwnMode);
    if (fd >= 0) {
        (void)fchmod(fd, kPlayersOwnMode);  // whatever the umask left of it
        return fd;
    }
    if (errno != EEXIST) {
        why = std::string("cannot be made (") + std::strerror(errno) + ")";
        return -1;
    }
    fd = OpenPlayersOwnFile(path, why);
    if (fd < 0 && why.empty()) why = "was removed meanwhile";
    return fd;
}

}  // namespace

std::string NamedMutexPath(const std::string& name) {
    const std::string folder = LockFolder();
    if (folder.empty()) return {};
    std::string path = folder + "/velmora-" + std::to_string(getuid()) + "-";
    for (const unsigned char c : name) {
        if (IsPlainNameByte(c)) {
            path += static_cast<char>(c);
        } else {
            char coded[4];
            std::snprintf(coded, sizeof coded, "%%%02X", c);
            path += coded;
        }
    }
    return path + ".lock";
}

NamedMutexResult CreateNamedMutex(const std::string& name, std::string* why) {
    const std::string path = NamedMutexPath(name);
    if (path.empty()) return Fail(why, "no folder that only the player can write can be had for its file");
    // The descriptor stays open (the lock with it) until the process ends,
    // and O_CLOEXEC keeps programs we start from inheriting it.
    std::string reason;
    const int fd = OpenLockFile(path, reason);
    if (fd < 0) return Fail(why, "its file " + path + " " + reason);
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return NamedMutexResult::kCreated;
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return NamedMutexResult::kAlreadyExists;
    return Fail(why, "its file " + path + " cannot be locked (" + std::strerror(error) + ")");
}

}  // namespace velmora::platform
