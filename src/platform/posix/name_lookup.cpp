// Looking names up as Windows finds them (the name itself, else in any ASCII
// case, else as its Shift_JIS bytes), folder by folder; and the searches that
// walk the folder part of the several names they try once.
#include "platform/posix/name_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

#include "platform/charset.h"
#include "platform/file_system.h"

namespace velmora::platform {
namespace {

std::atomic<uint64_t> g_lookupWork{0};
std::atomic<uint64_t> g_fileChanges{0};  // NoteFileChange's count

// A folder is held open for reading, so that the one descriptor serves to
// look names up in it and to read its entries; one that may not be read is
// held only to look names up in.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kSearchOnlyFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The folder of folder's entry name (followed through links), open; -1 with
// errno when it is none.
int OpenFolder(int folder, const char* name) {
    const int fd = openat(folder, name, kFolderFlags);
    return fd >= 0 || errno != EACCES ? fd : openat(folder, name, kSearchOnlyFlags);
}

// Whether folder (a folder's descriptor) has an entry of that name.
bool ExistsIn(int folder, const std::string& name) {
    CountLookupWork(name.size());
    struct stat info;
    return fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether the folder's entry name is (or leads to) a regular file.
bool IsFileIn(int folder, const std::string& name) {
    struct stat info;
    return !name.empty() && fstatat(folder, name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode);
}

// The folder of folder's entry name, open; -1 when it is no folder.
int Enter(int folder, const std::string& name) {
    if (folder < 0 || name.empty()) return -1;
    CountLookupWork(name.size());
    return OpenFolder(folder, name.c_str());
}

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsShiftJisLead(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// ASCII letters match in any case. In a Shift_JIS name a two-byte character
// matches only exactly: its second byte may look like a letter.
bool EqualIgnoringCase(const char* a, const std::string& b, bool shiftJis) {
    size_t i = 0;
    while (a[i] != '\0' && i < b.size()) {
        if (shiftJis && IsShiftJisLead(b[i]) && i + 1 < b.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            i += 2;
            continue;
        }
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
        ++i;
    }
    return a[i] == '\0' && i == b.size();
}

// A game unpacked from a Windows archive without converting its names keeps
// them as Shift_JIS bytes: a name's form so, or empty for an ASCII name (the
// same bytes in both) and for one with characters that Shift_JIS lacks.
std::string ShiftJisForm(const std::string& name) {
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return {};
    std::string shiftJis;
    return ConvertCodepage(name, Codepage::kUtf8, Codepage::kShiftJis, shiftJis) ? std::string() : shiftJis;
}

// The entries of folder that names name, all in one read of the folder: for
// each, the entry of that very name, else the smallest that differs only in
// ASCII case (so that the choice is stable), else the same for its Shift_JIS
// form; empty when there is none.
std::vector<std::string> FindInOneRead(int folder, const std::vector<std::string>& names) {
    struct Wanted {
        Wanted(std::string text, bool inShiftJis) : name(std::move(text)), shiftJis(inShiftJis) {}
        std::string name;
        bool shiftJis;
        bool exact = false;
        std::string any;  // the smallest entry equal in any ASCII case
        std::string Found() const { return exact ? name : any; }
    };
    std::vector<Wanted> wanted;  // the names, then their Shift_JIS forms
    for (const std::string& name : names) wanted.emplace_back(name, false);
    for (const std::string& name : names) wanted.emplace_back(ShiftJisForm(name), true);
    std::vector<std::string> found(names.size());
    CountLookupWork(1);
    // The entries are read straight from the folder's own descriptor, from
    // its start (a folder held only to search in reads as having none).
    alignas(dirent64) char block[8192];
    ssize_t length = lseek(folder, 0, SEEK_SET) == 0 ? getdents64(folder, block, sizeof block) : -1;
    for (; length > 0; length = getdents64(folder, block, sizeof block)) {
        for (ssize_t at = 0; at < length;) {
            const auto* entry = reinterpret_cast<const dirent64*>(block + at);
            at += entry->d_reclen;
            CountLookupWork(1);
            for (Wanted& w : wanted) {
                if (w.name.empty()) continue;
                if (w.name == entry->d_name)
                    w.exact = true;
                else if (EqualIgnoringCase(entry->d_name, w.name, w.shiftJis) &&
                         (w.any.empty() || w.any > entry->d_name))
                    w.any = entry->d_name;
            }
        }
    }
    for (size_t i = 0; i < names.size(); ++i) {
        found[i] = wanted[i].Found();
        if (found[i].empty()) found[i] = wanted[names.size() + i].Found();
    }
    return found;
}

// As FindInOneRead, with each name first asked for as it is: the folder is
// read only for names not there as written.
std::vector<std::string> FindParts(int folder, const std::vector<std::string>& names) {
    std::vector<std::string> found(names.size()), missing;
    for (size_t i = 0; i < names.size(); ++i) {
        if (ExistsIn(folder, names[i]))
            found[i] = names[i];
        else
            missing.push_back(names[i]);
    }
    if (missing.empty()) return found;
    const std::vector<std::string> read = FindInOneRead(folder, missing);
    for (size_t i = 0, j = 0; i < names.size(); ++i)
        if (found[i].empty()) found[i] = read[j++];
    return found;
}

std::string FindPart(int folder, const std::string& part) { return FindParts(folder, {part})[0]; }

// The folder part of a path as a walk found it, from the root or from the
// current folder, each part looked up in the folder of the one before, which
// is held open meanwhile: a walk costs what the path's length does.
struct SWalkedPath {
    struct Level {
        std::string entry;         // what the part names; empty for nothing
        uint8_t files = 0;         // kFileAsWritten: the entry is a file; kFileWithSuffix
        bool suffixKnown = false;  // whether kFileWithSuffix was looked for
    };
    SWalkedPath() = default;
    SWalkedPath(const SWalkedPath&) = delete;
    SWalkedPath& operator=(const SWalkedPath&) = delete;
    ~SWalkedPath() {
        if (folder >= 0) close(folder);
    }

    bool absolute = false;
    std::vector<std::string> parts;  // as asked
    // One a part walked: the walk ends after one that names nothing or no folder.
    std::vector<Level> levels;
    int folder = -1;       // the folder that the last part names, open, when every part names one
    std::string suffix;    // what kFileWithSuffix stands for
    uint64_t changes = 0;  // g_fileChanges when the walk began
};

// Walks parts. A folder read anyway for a part is searched in the same read
// for the part with suffix (when there is one), whose file the folder packs
// look for.
std::unique_ptr<SWalkedPath> Walk(bool absolute, const std::vector<std::string>& parts, const std::string& suffix) {
    auto walked = std::make_unique<SWalkedPath>();
    walked->absolute = absolute;
    walked->parts = parts;
    walked->suffix = suffix;
    walked->changes = g_fileChanges.load(std::memory_order_acquire);
    int folder = OpenFolder(AT_FDCWD, absolute ? "/" : ".");
    for (size_t i = 0; folder >= 0 && i < parts.size(); ++i) {
        SWalkedPath::Level level;
        // A folder of the part's own name is entered at once; the folder is
        // read only when nothing of that name is there.
        int next = Enter(folder, parts[i]);
        if (next >= 0 || (errno != ENOENT && ExistsIn(folder, parts[i]))) {
            level.entry = parts[i];
        } else {
            if (suffix.empty()) {
                level.entry = FindInOneRead(folder, {parts[i]})[0];
            } else {
                const std::vector<std::string> found = FindInOneRead(folder, {parts[i], parts[i] + suffix});
                level.entry = found[0];
                level.files = IsFileIn(folder, found[1]) ? kFileWithSuffix : 0;
                level.suffixKnown = true;
            }
            next = Enter(folder, level.entry);
        }
        if (next < 0 && IsFileIn(folder, level.entry)) level.files |= kFileAsWritten;
        close(folder);
        folder = next;
        walked->levels.push_back(std::move(level));
    }
    walked->folder = folder;
    return walked;
}

// Makes every level of walked tell kFileWithSuffix for suffix: the levels
// down to the last one whose walk did not look for it are walked again.
void LookBesideFolders(SWalkedPath& walked, const std::string& suffix) {
    if (walked.suffix != suffix) {
        walked.suffix = suffix;
        for (auto& level : walked.levels) {
            level.files &= kFileAsWritten;
            level.suffixKnown = false;
        }
    }
    const auto unknown = std::find_if(walked.levels.rbegin(), walked.levels.rend(),
                                      [](const SWalkedPath::Level& level) { return !level.suffixKnown; });
    const size_t end = static_cast<size_t>(walked.levels.rend() - unknown);  // the levels to walk again
    int folder = end == 0 ? -1 : OpenFolder(AT_FDCWD, walked.absolute ? "/" : ".");
    for (size_t i = 0; i < end; ++i) {
        SWalkedPath::Level& level = walked.levels[i];
        if (!level.suffixKnown && folder >= 0 && IsFileIn(folder, FindPart(folder, walked.parts[i] + suffix)))
            level.files |= kFileWithSuffix;
        level.suffixKnown = true;
        const int next = i + 1 < end ? Enter(folder, level.entry) : -1;
        if (folder >= 0) close(folder);
        folder = next;
    }
}

// What the searches of a thread (CNameSearch) remember: the folder parts
// walked last, the latest first. Two, since a name that goes up a folder is
// walked in two forms, by its loose file and by its folder packs ("a/../b"
// is "b" to them).
struct SSearches {
    int depth = 0;  // of nested searches
    std::string suffix;
    std::unique_ptr<SWalkedPath> walked[2];
};
thread_local SSearches t_searches;

// The walk of parts that this thread's search remembers, or null.
SWalkedPath* Remembered(bool absolute, const std::vector<std::string>& parts) {
    if (t_searches.depth == 0) return nullptr;
    const uint64_t changes = g_fileChanges.load(std::memory_order_acquire);
    for (auto& kept : t_searches.walked) {
        if (kept && kept->changes == changes && kept->absolute == absolute && kept->parts == parts) {
            std::swap(kept, t_searches.walked[0]);
            return t_searches.walked[0].get();
        }
    }
    return nullptr;
}

// parts walked now, and remembered while this thread's search lives; with
// none, own keeps the walk, which looks for the parts with suffix beside.
SWalkedPath& WalkAndRemember(bool absolute, const std::vector<std::string>& parts, const std::string& suffix,
                             std::unique_ptr<SWalkedPath>& own) {
    if (t_searches.depth == 0) {
        own = Walk(absolute, parts, suffix);
        return *own;
    }
    t_searches.walked[1] = std::move(t_searches.walked[0]);
    t_searches.walked[0] = Walk(absolute, parts, t_searches.suffix);
    return *t_searches.walked[0];
}

// ResolvePathCase's work; found becomes false when a part matched nothing,
// so the path names nothing that exists. When the folder part was walked,
// folder is its last folder, open (held by own or by the search), and entry
// the last part's entry there, so that an open need not go down the path
// again; else folder is -1.
std::string Resolve(const std::string& path, bool& found, std::unique_ptr<SWalkedPath>& own, int& folder,
                    std::string& entry) {
    found = true;
    folder = -1;
    const bool absolute = !path.empty() && path[0] == '/';
    const size_t slash = path.rfind('/');
    std::vector<std::string> parts;  // of the folder part, but "" and ".", which lead nowhere else
    for (size_t start = 0; slash != std::string::npos && start <= slash;) {
        const size_t end = path.find('/', start);
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
    SWalkedPath* walked = Remembered(absolute, parts);
    if (path.empty() || (walked == nullptr && Exists(path))) return path;
    if (walked == nullptr) walked = &WalkAndRemember(absolute, parts, {}, own);
    // The path again, each part replaced by its entry until one names nothing.
    std::string resolved;
    size_t level = 0;
    for (size_t start = 0;;) {
        const size_t end = path.find('/', start);
        const bool last = end == std::string::npos;
        std::string part = path.substr(start, last ? std::string::npos : end - start);
        if (found && !part.empty() && part != ".") {
            std::string match;
            if (!last)
                match = level < walked->levels.size() ? walked->levels[level++].entry : std::string();
            else if (walked->folder >= 0)
                match = FindPart(walked->folder, part);
            found = !match.empty();
            if (found) part = std::move(match);
            if (found && last) {
                folder = walked->folder;
                entry = part;
            }
        }
        resolved += part;
        if (last) return resolved;
        resolved += '/';
        start = end + 1;
    }
}

}  // namespace

void CountLookupWork(size_t work) { g_lookupWork.fetch_add(work, std::memory_order_relaxed); }

bool Exists(const std::string& path) {
    CountLookupWork(path.size());
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// O_NONBLOCK keeps the open of a pipe from waiting for a peer; the file is
// checked before anything is truncated.
int OpenRegular(int folder, const std::string& name, int flags) {
    CountLookupWork(name.size());
    const int fd = openat(folder, name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void NoteFileChange() { g_fileChanges.fetch_add(1, std::memory_order_release); }

CNameSearch::CNameSearch(const std::string& suffix) {
    if (t_searches.depth++ == 0) t_searches.suffix = suffix;
}

CNameSearch::~CNameSearch() {
    if (--t_searches.depth > 0) return;
    for (auto& kept : t_searches.walked) kept.reset();
}

std::string ResolvePathCase(const std::string& path) {
    bool found;
    int folder;
    std::string entry;
    std::unique_ptr<SWalkedPath> own;
    return Resolve(path, found, own, folder, entry);
}

// A packed file's name is tried as a loose file first on every open: when
// the lookup already shows that nothing is there, no open is tried.
std::FILE* OpenFileForReading(const std::string& path) {
    bool found;
    int folder;
    std::string entry;
    std::unique_ptr<SWalkedPath> own;
    const std::string resolved = Resolve(path, found, own, folder, entry);
    if (!found) return nullptr;
    return StreamOf(folder >= 0 ? OpenRegular(folder, entry, O_RDONLY) : OpenRegular(AT_FDCWD, resolved, O_RDONLY),
                    "rb");
}

std::vector<uint8_t> FindFilesAlongPath(const std::vector<std::string>& parts, bool absolute,
                                        const std::string& suffix) {
    std::vector<uint8_t> found;
    if (parts.empty()) return found;
    const std::vector<std::string> folders(parts.begin(), parts.end() - 1);
    std::unique_ptr<SWalkedPath> own;
    SWalkedPath* walked = Remembered(absolute, folders);
    if (walked == nullptr) walked = &WalkAndRemember(absolute, folders, suffix, own);
    LookBesideFolders(*walked, suffix);
    for (const SWalkedPath::Level& level : walked->levels) found.push_back(level.files);
    if (walked->folder >= 0) {  // every folder is there: the last part in the last of them
        const std::vector<std::string> last = FindParts(walked->folder, {parts.back(), parts.back() + suffix});
        found.push_back(static_cast<uint8_t>((IsFileIn(walked->folder, last[0]) ? kFileAsWritten : 0) |
                                             (IsFileIn(walked->folder, last[1]) ? kFileWithSuffix : 0)));
    }
    return found;
}

uint64_t NameLookupWork() { return g_lookupWork.load(std::memory_order_relaxed); }

}  // namespace velmora::platform
