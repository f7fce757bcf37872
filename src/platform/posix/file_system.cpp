// Host files and folders over POSIX calls; names are looked up as Windows
// finds them by name_lookup.cpp.
#include "platform/file_system.h"

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <cstdlib>

#include "platform/posix/name_lookup.h"

namespace velmora::platform {
namespace {

// A temporary file's name: its target's name, ".", six letters or digits, ".tmp".
constexpr char kTemporaryMark[] = "XXXXXX";
constexpr char kTemporarySuffix[] = ".tmp";

// Held by each call that changes files, folders or the current folder: the
// lookups hear of the change as the call returns.
struct SFileChange {
    SFileChange() = default;
    SFileChange(const SFileChange&) = delete;
    SFileChange& operator=(const SFileChange&) = delete;
    ~SFileChange() { NoteFileChange(); }
};

// Creates the folders of path up to its last '/', adding those it made to made.
void MakeParentFolders(const std::string& path, std::vector<std::string>& made) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0777) == 0) made.push_back(std::move(folder));  // an existing one is harmless
    }
}

// name cut to at most length bytes, never inside a UTF-8 sequence.
std::string CutName(const std::string& name, size_t length) {
    if (name.size() <= length) return name;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    return name.substr(0, length);
}

// The folder with every link followed and a '/' at its end; empty when it
// cannot be told ("" is the current folder).
std::string RealFolder(const std::string& folder) {
    char* real = realpath(ResolvePathCase(folder.empty() ? "." : folder).c_str(), nullptr);
    if (real == nullptr) return {};
    std::string place = real;
    free(real);
    if (place.back() != '/') place += '/';
    return place;
}

// Where a folder that may not exist yet would be: its deepest part that
// exists with every link followed, then the rest as it would be made, with a
// '/' at the end; empty when the part that exists cannot be told (a link
// that leads nowhere counts as existing, and stands in the way), and when
// the rest holds a ".." folder, which would lead back up once made.
std::string RealPlace(const std::string& folder) {
    std::string existing = ResolvePathCase(folder), rest;
    while (!existing.empty() && !Exists(existing)) {
        const size_t slash = existing.find_last_of('/');
        rest = existing.substr(slash == std::string::npos ? 0 : slash + 1) + "/" + rest;
        existing.resize(slash == std::string::npos ? 0 : slash == 0 ? 1 : slash);  // "" is the current folder
    }
    if (("/" + rest).find("/../") != std::string::npos) return {};
    const std::string real = RealFolder(existing);
    return real.empty() ? real : real + rest;
}

}  // namespace

std::FILE* StreamOf(int fd, const char* mode) {
    if (fd < 0) return nullptr;
    std::FILE* stream = fdopen(fd, mode);
    if (stream == nullptr) close(fd);
    return stream;
}

bool IsReadableRegularFile(const std::string& path) {
    const int fd = OpenRegular(AT_FDCWD, path, O_RDONLY);
    if (fd < 0) return false;
    close(fd);
    return true;
}

std::FILE* CreateTemporaryFileBeside(const std::string& path, std::string& temporary,
                                     std::vector<std::string>& madeFolders) {
    const SFileChange change;
    const std::string resolved = ResolvePathCase(path);
    madeFolders.clear();
    MakeParentFolders(resolved, madeFolders);
    // Every name the host takes has a temporary form: a long one is cut.
    const size_t slash = resolved.rfind('/') + 1;  // 0 when there is none
    const size_t added = 1 + sizeof kTemporaryMark - 1 + sizeof kTemporarySuffix - 1;
    temporary = resolved.substr(0, slash) + CutName(resolved.substr(slash), kMaxNameBytes - added) + "." +
                kTemporaryMark + kTemporarySuffix;
    std::FILE* stream = StreamOf(mkostemps(temporary.data(), sizeof kTemporarySuffix - 1, O_CLOEXEC), "wb");
    if (stream == nullptr) {
        const int error = errno;  // the caller's reason, not the clean-up's
        RemoveEmptyFolders(madeFolders);
        madeFolders.clear();
        errno = error;
    }
    return stream;
}

void RemoveEmptyFolders(const std::vector<std::string>& folders) {
    const SFileChange change;
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) rmdir(folder->c_str());
}

bool MakeFolders(const std::string& path) {
    const SFileChange change;
    std::vector<std::string> made;
    const std::string resolved = ResolvePathCase(path);
    MakeParentFolders(resolved + "/", made);
    struct stat info;
    return stat(resolved.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

void MakePrivateFolders(const std::string& path) {
    const SFileChange change;
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        (void)mkdir(path.substr(0, slash).c_str(), 0700);  // an existing one is kept as it is
    (void)mkdir(path.c_str(), 0700);
}

bool IsTemporaryName(const std::string& name) {
    const size_t suffix = sizeof kTemporarySuffix - 1, mark = sizeof kTemporaryMark - 1;
    if (name.size() < 1 + 1 + mark + suffix || name.compare(name.size() - suffix, suffix, kTemporarySuffix) != 0)
        return false;
    const size_t start = name.size() - suffix - mark;
    return name[start - 1] == '.' &&
           std::all_of(name.begin() + start, name.end() - suffix, [](char c) { return std::isalnum(c) != 0; });
}

void RemoveStaleTemporaries(const std::string& folder, int64_t ageSeconds) {
    const SFileChange change;
    const std::string resolved = ResolvePathCase(folder.empty() ? "." : folder);
    DIR* dir = opendir(resolved.c_str());
    if (dir == nullptr) return;
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        if (!IsTemporaryName(entry->d_name)) continue;
        const std::string path = resolved + "/" + entry->d_name;
        struct stat info;
        // A fresh one may be another process's save under way.
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && now - info.st_mtime >= ageSeconds)
            unlink(path.c_str());
    }
    closedir(dir);
}

namespace {

void ListInto(const std::string& path, const std::string& prefix, size_t limit, int depth,
              std::vector<std::string>& names) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        if (names.size() >= limit) break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info;
        const std::string full = path + "/" + name;
        if (lstat(full.c_str(), &info) != 0) continue;
        if (S_ISREG(info.st_mode))
            names.push_back(prefix + name);
        else if (S_ISDIR(info.st_mode) && depth > 0)
            ListInto(full, prefix + name + "/", limit, depth - 1, names);
    }
    closedir(dir);
}

}  // namespace

std::vector<std::string> ListFilesBelow(const std::string& folder, size_t limit, int depth) {
    std::vector<std::string> names;
    ListInto(folder.empty() ? "." : ResolvePathCase(folder), "", limit, depth, names);
    return names;
}

void IgnoreFileSizeLimitSignal() { signal(SIGXFSZ, SIG_IGN); }

bool IsFileInsideFolder(std::FILE* stream, const std::string& folder) {
    const std::string inside = RealFolder(folder);
    if (inside.empty()) return false;
    // The kernel knows where an open descriptor leads, whatever links its name went through.
    char place[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fileno(stream));
    const ssize_t length = readlink(link.c_str(), place, sizeof place);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof place) return false;
    return std::string(place, static_cast<size_t>(length)).compare(0, inside.size(), inside) == 0;
}

bool IsWriteInsideFolder(const std::string& path, const std::string& folder) {
    const std::string inside = RealPlace(folder.empty() ? "." : folder);
    const size_t slash = path.find_last_of('/');
    const std::string place = RealPlace(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
    return !inside.empty() && !place.empty() && place.compare(0, inside.size(), inside) == 0;
}

int64_t FreeDiskBytes(std::FILE* stream) {
    struct statvfs disk;
    if (fstatvfs(fileno(stream), &disk) != 0) return -1;
    return static_cast<int64_t>(disk.f_bavail) * static_cast<int64_t>(disk.f_frsize);
}

int64_t FileSizeLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return INT64_MAX;
    return static_cast<int64_t>(limit.rlim_cur);
}

bool CloseFileDurably(std::FILE* stream) {
    bool failed = std::fflush(stream) != 0;
    failed |= fsync(fileno(stream)) != 0;
    failed |= std::fclose(stream) != 0;
    return failed;
}

namespace {

// Makes the missing folders of path for the owner alone and writes bytes to
// a new temporary file beside it (mode 0600, flushed to the disk); its name
// goes to temporary. True on failure, with nothing left behind.
bool WritePrivateTemporary(const std::string& path, const void* bytes, size_t size, std::string& temporary) {
    MakePrivateFolders(path.substr(0, path.rfind('/')));
    temporary = path + "." + kTemporaryMark + kTemporarySuffix;
    const int fd = mkostemps(temporary.data(), sizeof kTemporarySuffix - 1, O_CLOEXEC);  // mode 0600
    if (fd < 0) return true;
    std::FILE* stream = StreamOf(fd, "wb");
    bool failed = stream == nullptr || std::fwrite(bytes, 1, size, stream) != size;
    if (stream != nullptr) failed |= CloseFileDurably(stream);
    if (failed) {
        const int error = errno;
        unlink(temporary.c_str());
        errno = error;
    }
    return failed;
}

}  // namespace

int CreatePrivateFile(const std::string& path, const void* bytes, size_t size) {
    const SFileChange change;
    std::string temporary;
    if (WritePrivateTemporary(path, bytes, size, temporary)) return -1;
    // A link, unlike a rename, never replaces what another process put there first.
    const int result = link(temporary.c_str(), path.c_str()) == 0 ? 0 : errno == EEXIST ? 1 : -1;
    const int error = errno;
    unlink(temporary.c_str());
    errno = error;
    return result;
}

bool ReplacePrivateFile(const std::string& path, const void* bytes, size_t size) {
    const SFileChange change;
    std::string temporary;
    if (WritePrivateTemporary(path, bytes, size, temporary)) return true;
    if (rename(temporary.c_str(), path.c_str()) == 0) return false;  // a link there is replaced, not followed
    const int error = errno;
    unlink(temporary.c_str());
    errno = error;
    return true;
}

void RemovePrivateLeftovers(const std::string& path, int64_t ageSeconds) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
    const size_t length = stem.size() + sizeof kTemporaryMark - 1 + sizeof kTemporarySuffix - 1;
    struct stat file;
    const bool hasFile = lstat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != length || name.compare(0, stem.size(), stem) != 0 || !IsTemporaryName(name)) continue;
        const std::string leftover = folder + "/" + name;
        struct stat info;
        if (lstat(leftover.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
        // Killed between the link that made the file and the temporary's removal.
        const bool secondName = hasFile && info.st_dev == file.st_dev && info.st_ino == file.st_ino;
        // Killed before the file was made or replaced: nothing else holds these bytes.
        const bool unfinished = info.st_nlink == 1 && now - info.st_mtime >= ageSeconds;
        if (secondName || unfinished) unlink(leftover.c_str());
    }
    closedir(dir);
}

PrivateFile ReadPrivateFile(const std::string& path, size_t limit) {
    PrivateFile file;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        file.found = errno == ENOENT ? PrivateFile::Found::kNothing
                     : errno == ELOOP ? PrivateFile::Found::kLink
                                      : PrivateFile::Found::kUnreadable;
        return file;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        file.found = PrivateFile::Found::kUnreadable;
    } else if (!S_ISREG(info.st_mode)) {
        file.found = PrivateFile::Found::kNotAFile;
    } else if (info.st_uid != geteuid()) {
        file.found = PrivateFile::Found::kOtherOwner;
    } else {
        file.found = PrivateFile::Found::kFile;
        file.shared = (info.st_mode & 077) != 0;
        // As many bytes as the file holds, and one more, so that a longer
        // file shows as one: a small file never takes what the limit allows.
        const auto size = static_cast<uint64_t>(std::max<off_t>(info.st_size, 0));
        file.bytes.resize(static_cast<size_t>(std::min<uint64_t>(size, limit)) + 1);
        size_t filled = 0;
        while (filled < file.bytes.size()) {
            const ssize_t got = read(fd, file.bytes.data() + filled, file.bytes.size() - filled);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) file.found = PrivateFile::Found::kUnreadable;
            if (got <= 0) break;
            filled += static_cast<size_t>(got);
        }
        file.bytes.resize(filled);
    }
    close(fd);
    return file;
}

bool SetFileAside(const std::string& path, const std::string& suffix, std::string& aside) {
    const SFileChange change;
    for (int attempt = 1; attempt <= 100; ++attempt) {
        aside = path + suffix + (attempt > 1 ? "-" + std::to_string(attempt) : "");
        // A link never replaces a file already of that name; the old name then goes.
        if (link(path.c_str(), aside.c_str()) == 0) return unlink(path.c_str()) != 0;
        if (errno != EEXIST) return true;
    }
    return true;
}

int RenameFile(const std::string& from, const std::string& to) {
    const SFileChange change;
    return std::rename(from.c_str(), ResolvePathCase(to).c_str()) == 0 ? 0 : -1;
}

int DeleteFile(const std::string& path) {
    const SFileChange change;
    return unlink(ResolvePathCase(path).c_str()) == 0 ? 0 : -1;
}

int ChangeFolder(const std::string& path) {
    const SFileChange change;  // relative names lead elsewhere now
    return chdir(ResolvePathCase(path).c_str()) == 0 ? 0 : -1;
}

bool GetFileWriteTime(const std::string& path, int64_t& seconds) {
    const int fd = OpenRegular(AT_FDCWD, ResolvePathCase(path), O_RDONLY);
    if (fd < 0) return true;
    struct stat info;
    const bool failed = fstat(fd, &info) != 0;
    close(fd);
    if (!failed) seconds = static_cast<int64_t>(info.st_mtime);
    return failed;
}

}  // namespace velmora::platform
