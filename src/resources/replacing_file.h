// The one way the engine writes a file: under a temporary name beside its
// target, renamed over it only when complete, and only under a name that
// passes the one check of what a script may have written.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "resources/read_names.h"

namespace velmora {

// Why name, a script's name for a file to write inside folder ("" the
// current folder), must not be written, in words that follow "since"; empty
// when it may. Refused: a name that leaves folder, holds a control character
// (a NUL would cut it short), names no file, ends in a dot or a blank (which
// Windows file systems drop, making it another name), is longer than the
// host takes, or names what the engine reads as code or settings and bytes
// of that origin may not become (ClassifyName, DescribeReadAs, read_names.h).
std::string CheckWrittenName(const std::string& folder, const std::string& name, int32_t charset,
                             WrittenBytes bytes);
// The host path of name inside folder ("" the current folder), for a file
// the engine writes or deletes there; "", with why in failure (words that
// follow "since"), when the name leaves the folder, or a folder of it is a
// symbolic link that leads outside. The writers and deletion resolve alike.
std::string HostPathInFolder(const std::string& folder, const std::string& name, int32_t charset,
                             std::string& failure);
// Deletes name inside folder, resolved as HostPathInFolder does; true when
// nothing was deleted, with why in failure when the name was refused (empty
// when there was no such file or it could not be deleted).
bool RemoveFileInFolder(const std::string& folder, const std::string& name, int32_t charset, std::string& failure);
// Renames name inside folder, resolved as HostPathInFolder does, to its
// name with suffix (with "-2", "-3"… added while that is taken), never over
// a file; the new name goes to aside. True when it stays where it is, with
// why in failure when the name was refused.
bool SetAsideInFolder(const std::string& folder, const std::string& name, int32_t charset, const std::string& suffix,
                      std::string& aside, std::string& failure);
// What a tag reports of a file it could not write, with the reason (UTF-8).
constexpr char kCannotWriteFileFormat[] = "書き込み先ファイルが作成できません。 (%s)";
// What a script is told of a refused name: one message for a name that
// leaves its folder, one for every other refusal (UTF-8).
const char* WrittenNameMessage(const std::string& name, int32_t charset);

// A file written under a temporary name in its target's folder and renamed
// over the target only when complete, so that a crash or a failed write
// leaves the old file whole. Everything the engine writes goes through it.
class CReplacingFile {
public:
    CReplacingFile() = default;
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;
    ~CReplacingFile();  // discards what was not committed

    // Refuses what CheckWrittenName refuses for bytes of that origin, else
    // creates the missing folders of name inside folder and the temporary
    // file beside it. True on failure; GetFailure says why, and no folder
    // made is left.
    [[nodiscard]] bool Open(const std::string& folder, const std::string& name, int32_t charset,
                            WrittenBytes bytes);
    std::FILE* GetStream() const { return m_stream; }  // null when not open
    // Appends bytes; true when they were not all written (or nothing is open).
    // Each call, one of no bytes too, tells the termination watchdog that the
    // main thread is still at work (termination_signals.h): write a long
    // file in pieces.
    [[nodiscard]] bool Write(const void* bytes, size_t size);
    // Writes the file out to the disk and renames it over the target. True on
    // failure, after which the temporary file and the folders Open made are
    // gone, the target untouched, and GetFailure says why.
    [[nodiscard]] bool Commit();
    // Closes and deletes the temporary file and the folders Open made; the
    // target stays as it was.
    void Discard();
    // Why the last Open, Write or Commit failed, in words that follow "since".
    const std::string& GetFailure() const { return m_failure; }

private:
    std::FILE* m_stream = nullptr;  // owned
    std::string m_temporary;        // host paths
    std::string m_target;
    std::vector<std::string> m_madeFolders;
    std::string m_failure;
};

// A temporary file of CReplacingFile this old is no write under way: a
// process killed in the middle of one left it.
constexpr int64_t kLeftoverTemporaryAge = 60;  // seconds
// Deletes such leftovers in folder (only files named as CReplacingFile names
// its temporaries, and not in subfolders).
void RemoveLeftoverTemporaries(const std::string& folder, int32_t charset);

}  // namespace velmora
