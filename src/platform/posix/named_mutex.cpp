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
#include "platform/system_info.h"

namespace velmora::platform {

namespace {

constexpr mode_t kLockMode = 0600;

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

// Why a lock file found so is not the player's own; null when it is.
const char* ForeignLock(const struct stat& info) {
    if (S_ISLNK(info.st_mode)) return "is a symbolic link";
    if (!S_ISREG(info.st_mode)) return "is not a regular file";
    if (info.st_uid != geteuid()) return "belongs to another user";
    if ((info.st_mode & 07777) != kLockMode) return "has a mode other than 0600";
    return nullptr;
}

// The open lock file at path, made when missing, or -1 with why not in
// words that follow the file's name.
int OpenLockFile(const std::string& path, std::string& why) {
    // O_EXCL|O_NOFOLLOW: a file made now is ours; one already there is looked at first.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kLockMode);
    if (fd >= 0) {
        (void)fchmod(fd, kLockMode);  // whatever the umask left of it
        return fd;
    }
    struct stat info;
    if (errno != EEXIST || lstat(path.c_str(), &info) != 0) {
        why = std::string("cannot be made (") + std::strerror(errno) + ")";
        return -1;
    }
    if (const char* foreign = ForeignLock(info)) {  // never opened: a pipe or a device must not be touched
        why = foreign;
        return -1;
    }
    // O_NONBLOCK keeps a pipe swapped in meanwhile from holding the start; what opened is checked again.
    fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const char* foreign = fd < 0 ? nullptr : fstat(fd, &info) != 0 ? "cannot be examined" : ForeignLock(info);
    if (fd < 0 || foreign) {
        why = foreign ? foreign : std::string("cannot be opened (") + std::strerror(errno) + ")";
        if (fd >= 0) close(fd);
        return -1;
    }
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
