// The file and HTTP tags: "file" copies a file of the game's file system onto
// the disk, deletes a file or clears the pack caches; "httpget" and
// "httppost" start a request and make the script wait for it.
#include <memory>

#include "net/velmora_http.h"
#include "resources/file.h"
#include "resources/pack_file.h"
#include "resources/replacing_file.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"

namespace velmora {

namespace {
const TagEntry kFileTags[] = {
    {"file", &CVelmora::TagFile, "command src dst target"},
    {"httpget", &CVelmora::TagHttpget, "url filename varname_code varname_data header_key# header_value#"},
    {"httppost", &CVelmora::TagHttpget,
     "url filename varname_code varname_data header_key# header_value# key# value# file#"},
};

constexpr char kSourceNotFound[] = "ファイルが見つかりません。";
constexpr char kNotDeleted[] = "the file is not deleted, since %s";
}  // namespace

TagTable FileTags() { return kFileTags; }

// Nothing is recorded: a load must not copy or delete files again.
void CVelmora::TagFile(CScriptBlock& tag, bool) {
    const std::string command = ReadAttribute(tag, "command");
    if (command == "copy") {
        CVelmoraPackFile source;
        if (source.Open(ReadAttribute(tag, "src"))) return ReportScriptError(1, tag, kSourceNotFound);
        // A script writes inside the game folder only, never a file the
        // engine would run or read as settings; the copy goes to a temporary
        // file first, so a failure leaves an old destination whole.
        CReplacingFile output;
        if (output.Open("", ReadAttribute(tag, "dst"), m_charset, WrittenBytes::kFromOutside))
            return ReportScriptError(1, tag, kCannotWriteFileFormat, output.GetFailure().c_str());
        if (CopyWholeFile(source, output.GetStream()))
            return ReportScriptError(1, tag, kCannotWriteFileFormat, "the source could not be copied whole");
        if (output.Commit()) ReportScriptError(1, tag, kCannotWriteFileFormat, output.GetFailure().c_str());
    } else if (command == "delete") {
        // Inside the game folder only, resolved as a copy's destination is. A
        // name refused is told, as a copy's is; a file that is not there is not.
        std::string why;
        if (RemoveFileInFolder("", ReadAttribute(tag, "target"), m_charset, why) && !why.empty())
            ReportScriptError(1, tag, kNotDeleted, why.c_str());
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
