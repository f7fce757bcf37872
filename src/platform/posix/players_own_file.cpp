// The one check of a file's kind, owner and mode for files that other users could have put there.
#include "platform/posix/players_own_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora::platform {
namespace {

// Why a file, as lstat or fstat found it, is not the player's alone; null when it is.
const char* NotPlayersOwn(const struct stat& info) {
    if (S_ISLNK(info.st_mode)) return "is a symbolic link";
    if (!S_ISREG(info.st_mode)) return "is not a regular file";
    if (info.st_uid != geteuid()) return "belongs to another user";
    if ((info.st_mode & 07777) != kPlayersOwnMode) return "has a mode other than 0600";
    return nullptr;
}

}  // namespace

int OpenPlayersOwnFile(const std::string& path, std::string& why) {
    why.clear();
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) why = std::string("cannot be examined (") + std::strerror(errno) + ")";
        return -1;
    }
    if (const char* foreign = NotPlayersOwn(info)) {
        why = foreign;
        return -1;
    }
    // O_NONBLOCK keeps a pipe swapped in meanwhile from holding the game; what opened is checked again.
    const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) why = std::string("cannot be opened (") + std::strerror(errno) + ")";
        return -1;
    }
    const char* foreign = fstat(fd, &info) != 0 ? "cannot be examined" : NotPlayersOwn(info);
    if (foreign) {
        why = foreign;
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace velmora::platform
