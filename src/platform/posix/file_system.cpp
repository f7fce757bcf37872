// Host files and folders over POSIX calls, with Windows-style case-insensitive lookup.
#include "platform/posix/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {
namespace {

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const char* a, const std::string& b) {
    size_t i = 0;
    for (; a[i] != '\0' && i < b.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return a[i] == '\0' && i == b.size();
}

// The entry of folder whose name equals name in any ASCII case, empty when
// there is none; of several, the smallest, so that the choice is stable.
std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return {};
    std::string best;
    while (const dirent* entry = readdir(dir)) {
        if (EqualIgnoringCase(entry->d_name, name) && (best.empty() || best > entry->d_name))
            best = entry->d_name;
    }
    closedir(dir);
    return best;
}

// A descriptor of a regular file, or -1. O_NONBLOCK keeps the open of a pipe
// from waiting for a peer; the file is checked before anything is truncated.
int OpenRegular(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::FILE* StreamOf(int fd, const char* mode) {
    if (fd < 0) return nullptr;
    std::FILE* stream = fdopen(fd, mode);
    if (stream == nullptr) close(fd);
    return stream;
}

void MakeParentFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0777);  // an existing folder is harmless
}

}  // namespace

std::string ResolvePathCase(const std::string& path) {
    if (path.empty() || Exists(path)) return path;
    std::string resolved;
    bool lost = false;  // once a component matches nothing, the rest cannot be looked up
    for (size_t start = 0;;) {
        const size_t end = path.find('/', start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!lost && !part.empty() && part != "." && part != ".." && !Exists(resolved + part)) {
            std::string match = FindIgnoringCase(resolved, part);
            if (match.empty())
                lost = true;
            else
                part = std::move(match);
        }
        resolved += part;
        if (end == std::string::npos) return resolved;
        resolved += '/';
        start = end + 1;
    }
}

std::FILE* OpenFileForReading(const std::string& path) {
    return StreamOf(OpenRegular(ResolvePathCase(path), O_RDONLY), "rb");
}

std::FILE* CreateFileForWriting(const std::string& path) {
    const std::string resolved = ResolvePathCase(path);
    MakeParentFolders(resolved);
    const int fd = OpenRegular(resolved, O_WRONLY | O_CREAT);
    if (fd >= 0 && ftruncate(fd, 0) != 0) {
        close(fd);
        return nullptr;
    }
    return StreamOf(fd, "wb");
}

std::FILE* CreateTemporaryFileBeside(const std::string& path, std::string& temporary) {
    const std::string resolved = ResolvePathCase(path);
    MakeParentFolders(resolved);
    temporary = resolved + ".XXXXXX";
    return StreamOf(mkostemp(temporary.data(), O_CLOEXEC), "wb");
}

bool CloseFileDurably(std::FILE* stream) {
    bool failed = std::fflush(stream) != 0;
    failed |= fsync(fileno(stream)) != 0;
    failed |= std::fclose(stream) != 0;
    return failed;
}

int RenameFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), ResolvePathCase(to).c_str()) == 0 ? 0 : -1;
}

int DeleteFile(const std::string& path) { return unlink(ResolvePathCase(path).c_str()) == 0 ? 0 : -1; }

int ChangeFolder(const std::string& path) { return chdir(ResolvePathCase(path).c_str()) == 0 ? 0 : -1; }

bool GetFileWriteTime(const std::string& path, int64_t& seconds) {
    const int fd = OpenRegular(ResolvePathCase(path), O_RDONLY);
    if (fd < 0) return true;
    struct stat info;
    const bool failed = fstat(fd, &info) != 0;
    close(fd);
    if (!failed) seconds = static_cast<int64_t>(info.st_mtime);
    return failed;
}

}  // namespace velmora::platform
