// Host files and folders, named by UTF-8 paths with '/' separators.
// Windows matches names without regard to case and games rely on it: a path
// that does not exist as written is looked up component by component, each
// missing component matched against the folder's entries in any ASCII case.
// A component found in neither way is also looked up as its Shift_JIS
// bytes (exactly, then in any case), as a game unpacked from a Windows
// archive without converting names has them on disk.
// Only regular files are opened: folders, devices and pipes are refused.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace velmora::platform {

// The longest file name and the longest path the host takes, in bytes.
constexpr size_t kMaxNameBytes = 255;   // NAME_MAX
constexpr size_t kMaxPathBytes = 4095;  // PATH_MAX without the terminating NUL

// The path with each component that does not exist under its own name
// replaced by an entry that differs only in ASCII case, or else by its
// Shift_JIS form; a component that matches nothing stays as written (and so
// do all after it).
std::string ResolvePathCase(const std::string& path);

// Which leading parts of a path name regular files, looked up as
// OpenFileForReading looks up a path (any ASCII case, Shift_JIS names), and
// folder by folder, each from the one before, so that the cost grows once
// with the path's length. parts: the path's names between '/', none empty;
// absolute: the path starts at the root, else at the current folder.
// Element j tells of the first j + 1 parts: kFileAsWritten when they name a
// regular file, kFileWithSuffix when they do with suffix appended. The walk
// ends after the first part that names no folder, since nothing can lie
// below it: the list may be shorter than parts.
enum : uint8_t { kFileAsWritten = 1, kFileWithSuffix = 2 };
std::vector<uint8_t> FindFilesAlongPath(const std::vector<std::string>& parts, bool absolute,
                                        const std::string& suffix);
// The work that looking names up (ResolvePathCase, FindFilesAlongPath,
// OpenFileForReading) has done in this process so far: the bytes of names
// handed to the system and the folder entries read. Tests measure by it
// that a lookup costs what its name's length does.
uint64_t NameLookupWork();
// Held on a thread while it tries several names in the same folders (a
// picture's extensions, a script's name with ".iet" appended, a name's loose
// file and then the folder packs along it): while one lives, the lookups
// above walk the folder part of a path once for all of them, and a folder
// read anyway for a part of it is searched in the same read for the part
// with suffix, which FindFilesAlongPath is to be asked for (the outermost
// search's suffix counts). What may be stale: a folder that another program
// makes, renames or deletes while a search lives (an exact-case one that
// would win included) is seen from the thread's next search on; what this
// process changes through this layer, on any thread, is seen at once.
// Searches nest; each thread has its own.
class CNameSearch {
public:
    explicit CNameSearch(const std::string& suffix);
    ~CNameSearch();
    CNameSearch(const CNameSearch&) = delete;
    CNameSearch& operator=(const CNameSearch&) = delete;
};
// Opens an existing regular file for binary reading; null on failure.
std::FILE* OpenFileForReading(const std::string& path);
// True when path (as it stands) is a regular file that can be opened for
// reading; a pipe is looked at without waiting for a peer.
bool IsReadableRegularFile(const std::string& path);
// Creates every missing parent folder of path, naming those it made in
// madeFolders (outermost first), then a new file of a unique name in path's
// folder (path's own name, cut to fit when long, ".", six letters or digits
// and ".tmp"), open for binary writing; its path goes to temporary. Null on
// failure, with the folders it made removed again.
std::FILE* CreateTemporaryFileBeside(const std::string& path, std::string& temporary,
                                     std::vector<std::string>& madeFolders);
// Deletes those of folders that are empty, the last first; the others stay.
void RemoveEmptyFolders(const std::vector<std::string>& folders);
// Creates the folder path with its missing parents; true when there is no
// folder there afterwards.
[[nodiscard]] bool MakeFolders(const std::string& path);
// Creates the folder path (absolute) with its missing parents for the user
// alone (0700); folders already there are kept as they are.
void MakePrivateFolders(const std::string& path);
// Whether a file name (no folder) has the form of those temporary files.
bool IsTemporaryName(const std::string& name);
// The regular files under folder ("" the current one) and its subfolders,
// as paths relative to it with '/' between folders, at most limit of them
// and depth folders down; links to folders are not followed.
std::vector<std::string> ListFilesBelow(const std::string& folder, size_t limit, int depth);
// Deletes the regular files of folder (not its subfolders) whose names have
// that form and that were last written at least ageSeconds ago: what a
// process killed in the middle of a write left behind.
void RemoveStaleTemporaries(const std::string& folder, int64_t ageSeconds);
// A write past the file-size limit (ulimit -f) then fails with its error
// instead of ending the process by SIGXFSZ.
void IgnoreFileSizeLimitSignal();
// Whether the open file lies inside folder once every symbolic link of both
// is followed (the file's own place, not the name it was opened by). False
// when either place cannot be told.
bool IsFileInsideFolder(std::FILE* stream, const std::string& folder);
// Whether a file written at path would lie inside folder once every
// symbolic link of both is followed: the deepest folder of path that exists
// is looked at (the missing ones would be made inside it). False when either
// place cannot be told, as for a link that leads nowhere.
bool IsWriteInsideFolder(const std::string& path, const std::string& folder);
// The bytes an unprivileged writer may still put on the disk of the open
// file; -1 when the system cannot tell.
int64_t FreeDiskBytes(std::FILE* stream);
// The largest file this process may write (RLIMIT_FSIZE): past it the
// system refuses the write, or ends the process; INT64_MAX for none.
int64_t FileSizeLimit();
// Flushes the stream to the disk and closes it; true when anything failed.
[[nodiscard]] bool CloseFileDurably(std::FILE* stream);
// Renames a file over another, replacing it at once; 0 on success, -1 on failure.
int RenameFile(const std::string& from, const std::string& to);
// Deletes a file (never a folder); 0 on success, -1 on failure.
int DeleteFile(const std::string& path);
// Makes the folder the process's current folder; 0 on success, -1 on failure.
int ChangeFolder(const std::string& path);
// Writes a new file that its owner alone may read and write (mode 0600) at
// path (as written, no case lookup), making its missing folders for the owner
// alone (0700): the file appears whole or not at all, and never replaces one
// already there. 0 when written, 1 when path already exists, -1 on failure
// (errno tells why).
int CreatePrivateFile(const std::string& path, const void* bytes, size_t size);
// Writes such a file at path, replacing what is there (a link is replaced,
// never followed); whole or not at all. True on failure.
[[nodiscard]] bool ReplacePrivateFile(const std::string& path, const void* bytes, size_t size);
// Deletes the temporary files (path's name, ".", six letters or digits and
// ".tmp") that the two writers above left beside path when the process was
// killed in the middle: one that is another name of the file at path (the
// file keeps its own), and one of a single link last written at least
// ageSeconds ago (a younger one may be a write under way). Never the file,
// nor a temporary that is a symbolic link, another user's, or a second name
// of any other file.
void RemovePrivateLeftovers(const std::string& path, int64_t ageSeconds);
// A file kept for its owner alone, as it was found at path: opened without
// following a link at its last part, and never waiting on a pipe.
struct PrivateFile {
    enum class Found { kFile, kNothing, kUnreadable, kLink, kNotAFile, kOtherOwner };
    Found found = Found::kNothing;
    bool shared = false;  // a file whose mode lets the group or other users in
    std::string bytes;    // a file's first bytes, limit + 1 at most (more than limit: a longer file)
};
PrivateFile ReadPrivateFile(const std::string& path, size_t limit);
// Renames the file at path to path + suffix (with "-2", "-3"… added while
// that name is taken), never replacing a file; the name it took goes to
// aside. True on failure.
[[nodiscard]] bool SetFileAside(const std::string& path, const std::string& suffix, std::string& aside);
// Seconds since 1970 (UTC) of the last write of a regular file that can be
// opened for reading; true on failure.
[[nodiscard]] bool GetFileWriteTime(const std::string& path, int64_t& seconds);

}  // namespace velmora::platform
