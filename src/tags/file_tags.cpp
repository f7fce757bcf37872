// The file and HTTP tags: "file" copies a file of the game's file system onto
// the disk, deletes a file or clears the pack caches; "httpget" and
// "httppost" start a request and make the script wait for it.
#include <cstdio>
#include <memory>
#include <vector>

#include "net/velmora_http.h"
#include "resources/file.h"
#include "resources/pack_file.h"
#include "script/engine/velmora.h"
#include "script/velmora_variables.h"
#include "tags/tag_attributes.h"
#include "tags/tag_table.h"

namespace velmora {

namespace {
const TagEntry kFileTags[] = {
    {"file", &CVelmora::TagFile},
    {"httpget", &CVelmora::TagHttpget},
    {"httppost", &CVelmora::TagHttpget},
};

constexpr size_t kCopyBlock = 1 << 20;  // one 1 MiB buffer, whatever the file's size
constexpr char kSourceNotFound[] = "ファイルが見つかりません。";
constexpr char kCannotWrite[] = "書き込み先ファイルが作成できません。";

// Copies all of source into the open destination; true when a read or a
// write came up short.
bool CopyBytes(CFile& source, std::FILE* destination) {
    const int32_t size = source.GetSize();
    if (size < 0) return true;
    std::vector<char> buffer(kCopyBlock);
    for (uint64_t left = static_cast<uint64_t>(size); left > 0;) {
        const uint64_t count = left < kCopyBlock ? left : kCopyBlock;
        if (source.Read(buffer.data(), count) != count) return true;
        if (std::fwrite(buffer.data(), 1, count, destination) != count) return true;
        left -= count;
    }
    return false;
}
}  // namespace

TagTable FileTags() { return kFileTags; }

// Nothing is recorded: a load must not copy or delete files again.
void CVelmora::TagFile(CScriptBlock& tag, bool) {
    const std::string command = ReadAttribute(tag, "command");
    if (command == "copy") {
        CVelmoraPackFile source;
        if (source.Open(ReadAttribute(tag, "src"))) return ReportScriptError(1, tag, kSourceNotFound);
        // A script writes inside the game folder only; the copy goes to a
        // temporary file first, so a failure leaves an old destination whole.
        const std::string destination = ReadAttribute(tag, "dst");
        CReplacingFile output;
        if (!IsNameConfined(destination, m_charset) || output.Open(destination, m_charset))
            return ReportScriptError(1, tag, kCannotWrite);
        if (CopyBytes(source, output.GetStream()) || output.Commit()) ReportScriptError(1, tag, kCannotWrite);
    } else if (command == "delete") {
        const std::string target = ReadAttribute(tag, "target");
        if (IsNameConfined(target, m_charset)) (void)RemoveFile(target, m_charset);
    } else if (command == "clear_cache") {
        ClearPackCache();  // under the pack lock
    }
}

// Serves "httpget" and "httppost"; the per-frame update ends the wait.
void CVelmora::TagHttpget(CScriptBlock& tag, bool) {
    if (m_debugSkipTarget != 0) return;  // a debug skip sends nothing
    const bool pending = m_http->IsPending();
    // A second request while one runs is dropped; the script already waits
    // for the first, and waiting again would lose the state to return to.
    if (!pending) EnterRunState(kStateHttp);
    m_variables->SetInt("s.http.cancel", 0);
    if (!pending) (void)m_http->Request(tag);
}

}  // namespace velmora
