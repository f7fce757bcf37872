// Writing a file whole under a name a script may have written.
#include "resources/replacing_file.h"

#include <cerrno>
#include <cstring>

#include "platform/file_system.h"
#include "platform/termination_signals.h"
#include "resources/file.h"
#include "resources/host_path.h"
#include "resources/read_names.h"

namespace velmora {
namespace {

constexpr char kNameOutsideText[] = "保存先のファイル名がフォルダの外を指しています";
constexpr char kNameRefusedText[] = "保存先のファイル名は使えません";
constexpr char kLeadsOutside[] = "a folder of its name is a symbolic link that leads outside the folder it belongs to";

std::string InFolder(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// What the system said of the call that just failed.
std::string SystemReason(const char* what) { return std::string(what) + " (" + std::strerror(errno) + ")"; }

}  // namespace

std::string CheckWrittenName(const std::string& folder, const std::string& name, int32_t charset,
                             WrittenBytes bytes) {
    if (!IsNameConfined(name, charset)) return "its name leaves the folder it belongs to";
    for (const unsigned char c : name) {
        // No byte of a multibyte character is below 0x20 or 0x7F, in any of the charsets.
        if (c < 0x20 || c == 0x7F) {
            char shown[8];
            std::snprintf(shown, sizeof shown, "0x%02X", c);
            return std::string("its name holds the control character ") + shown;
        }
    }
    std::string path;
    if (ToHostPath(InFolder(folder, name), charset, path)) return "its name is not text of the game's charset";
    const std::string last = path.substr(path.rfind('/') + 1);  // npos + 1 is 0
    if (last.empty() || last == ".") return "its name names a folder, not a file";
    // FAT and NTFS drop them, here too: "x.iet." would be written as "x.iet".
    if (last.back() == '.' || last.back() == ' ')
        return "its name ends in a dot or a blank, which Windows file systems drop, making it another name";
    if (last.size() > platform::kMaxNameBytes)
        return "its name is longer than the " + std::to_string(platform::kMaxNameBytes) + " bytes a file name may have";
    if (path.size() > platform::kMaxPathBytes)
        return "its path is longer than the " + std::to_string(platform::kMaxPathBytes) + " bytes a path may have";
    if (const char* read = DescribeReadAs(ClassifyName(last), bytes)) return read;
    return {};
}

std::string HostPathInFolder(const std::string& folder, const std::string& name, int32_t charset,
                             std::string& failure) {
    std::string path, inside;
    if (!IsNameConfined(name, charset)) {
        failure = "its name leaves the folder it belongs to";
    } else if (ToHostPath(InFolder(folder, name), charset, path) || ToHostPath(folder, charset, inside)) {
        failure = "its name is not text of the game's charset";
    } else if (!platform::IsWriteInsideFolder(path, inside)) {
        // A folder of the name may be a link out of the folder: nothing is made or deleted there.
        failure = kLeadsOutside;
    } else {
        return path;
    }
    return {};
}

bool RemoveFileInFolder(const std::string& folder, const std::string& name, int32_t charset, std::string& failure) {
    const std::string path = HostPathInFolder(folder, name, charset, failure);
    if (path.empty()) return true;
    failure.clear();  // a file that is not there is no refusal
    return platform::DeleteFile(path) != 0;
}

bool SetAsideInFolder(const std::string& folder, const std::string& name, int32_t charset, const std::string& suffix,
                      std::string& aside, std::string& failure) {
    const std::string path = HostPathInFolder(folder, name, charset, failure);
    if (path.empty()) return true;
    failure.clear();
    // The file as a lookup in any case found it, and its new name beside it.
    return platform::SetFileAside(platform::ResolvePathCase(path), suffix, aside);
}

const char* WrittenNameMessage(const std::string& name, int32_t charset) {
    return IsNameConfined(name, charset) ? kNameRefusedText : kNameOutsideText;
}

CReplacingFile::~CReplacingFile() { Discard(); }

bool CReplacingFile::Open(const std::string& folder, const std::string& name, int32_t charset,
                          WrittenBytes bytes) {
    Discard();
    m_failure = CheckWrittenName(folder, name, charset, bytes);
    if (!m_failure.empty()) return true;
    m_target = HostPathInFolder(folder, name, charset, m_failure);
    if (m_target.empty()) return true;
    std::string inside;
    (void)ToHostPath(folder, charset, inside);  // converted already
    m_stream = platform::CreateTemporaryFileBeside(m_target, m_temporary, m_madeFolders);
    if (m_stream == nullptr) {
        m_failure = SystemReason("it could not be created");
        return true;
    }
    if (!platform::IsFileInsideFolder(m_stream, inside)) {  // a link swapped in meanwhile
        Discard();
        m_failure = kLeadsOutside;
        return true;
    }
    return false;
}

bool CReplacingFile::Write(const void* bytes, size_t size) {
    if (m_stream == nullptr) {
        m_failure = "it was not open";
        return true;
    }
    platform::NoteWriterProgress();  // a long file written piece by piece is no stuck main thread
    if (std::fwrite(bytes, 1, size, m_stream) == size) return false;
    m_failure = SystemReason("it could not be written whole");
    return true;
}

bool CReplacingFile::Commit() {
    if (m_stream == nullptr) {
        m_failure = "it was not open";
        return true;
    }
    const bool failed = platform::CloseFileDurably(m_stream);
    m_stream = nullptr;
    if (failed || platform::RenameFile(m_temporary, m_target) != 0) {
        m_failure = SystemReason(failed ? "it could not be written out" : "it could not be put in place");
        (void)platform::DeleteFile(m_temporary);
        platform::RemoveEmptyFolders(m_madeFolders);
        m_madeFolders.clear();
        return true;
    }
    m_madeFolders.clear();  // they hold the file now
    return false;
}

void CReplacingFile::Discard() {
    if (m_stream == nullptr) return;
    std::fclose(m_stream);
    m_stream = nullptr;
    (void)platform::DeleteFile(m_temporary);
    platform::RemoveEmptyFolders(m_madeFolders);
    m_madeFolders.clear();
}

void RemoveLeftoverTemporaries(const std::string& folder, int32_t charset) {
    std::string host;
    if (!ToHostPath(folder, charset, host)) platform::RemoveStaleTemporaries(host, kLeftoverTemporaryAge);
}

}  // namespace velmora
