// A folder that other programs share, made a child process's own: a mount
// namespace of its own (in a user namespace of its own where the user may
// make no other), and an empty tmpfs on the folder. For tests of what the
// engine finds in /dev/shm, or without /proc.
#pragma once
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

namespace velmora {

inline bool WriteWholeFile(const char* path, const std::string& text) {
    const int file = open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0) return false;
    const bool written = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(file);
    return written;
}

// In a child process of one thread: true once folder holds an empty tmpfs
// that only this process and its children see. The user keeps its ids.
inline bool MountPrivateFolder(const char* folder) {
    const std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
    if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !WriteWholeFile("/proc/self/setgroups", "deny") ||
            !WriteWholeFile("/proc/self/uid_map", uid + " " + uid + " 1") ||
            !WriteWholeFile("/proc/self/gid_map", gid + " " + gid + " 1"))
            return false;
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") == 0;
}

}  // namespace velmora
