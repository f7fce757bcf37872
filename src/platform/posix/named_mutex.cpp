// Named mutexes as flock locks on files in the runtime folder.
#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace velmora::platform {

namespace {

std::string RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info;
    if (runtime && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) return runtime;
    return "/tmp";
}

bool IsPlainNameByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

}  // namespace

std::string NamedMutexPath(const std::string& name) {
    // The user id keeps users of one machine apart where the folder is shared (/tmp).
    std::string path = RuntimeFolder() + "/velmora-" + std::to_string(getuid()) + "-";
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

NamedMutexResult CreateNamedMutex(const std::string& name) {
    // O_NOFOLLOW: a link planted in a shared folder must not be followed. The
    // descriptor stays open (the lock with it) until the process ends, and
    // O_CLOEXEC keeps programs we start from inheriting it.
    const int fd = open(NamedMutexPath(name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return NamedMutexResult::kFailed;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return NamedMutexResult::kCreated;
    const int error = errno;
    close(fd);
    return error == EWOULDBLOCK ? NamedMutexResult::kAlreadyExists : NamedMutexResult::kFailed;
}

}  // namespace velmora::platform
