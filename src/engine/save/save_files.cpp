// Save and Load: the slot, global and system files in the save folder, with
// the Lua hooks around them.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "lua/lua.h"
#include "platform/message_box.h"
#include "resources/digest.h"
#include "resources/file.h"
#include "resources/replacing_file.h"
#include "engine/save/save_folder.h"
#include "save/save_container.h"
#include "save/save_data.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "shell/game_window.h"

namespace velmora {
namespace {

constexpr char kGlobalFile[] = "saveg.dat";
constexpr char kSystemFile[] = "system.dat";
constexpr char kGlobalPrefix[] = "g.";  // the variables each of the two holds
constexpr char kSystemPrefix[] = "s.";
constexpr char kSaveFailedCaption[] = "セーブエラー";
constexpr char kSaveFailedText[] = "セーブデータを書き込めませんでした。";
constexpr char kOldSaveKeptText[] = "前のデータはそのまま残っています。";
constexpr char kNotLoadedSuffix[] = ".not-loaded";  // a global or system file set aside unloaded
constexpr char kNoMemory[] = "there was not enough memory for it";
constexpr char kNoMemoryToRead[] = "there is not enough memory to read it";

// The digest of an open file's bytes; none for one larger than any save,
// which the engine never wrote.
std::optional<Sha1Digest> DigestOfSave(CFile& file) {
    const int32_t size = file.GetSize();
    if (size < 0 || static_cast<uint64_t>(size) > MaxSaveContainerSize()) return std::nullopt;
    CSha1 digest;
    std::vector<char> piece(64 * 1024);
    while (const uint64_t read = file.Read(piece.data(), piece.size())) digest.Add(piece.data(), read);
    return digest.Finish();
}

}  // namespace

// The kind of file a name reaches: the global or system file (names are
// matched without regard to case, and "." folders lead nowhere), else 0.
char CSaveData::GlobalFileKind(const std::string& name) {
    std::string last;
    size_t parts = 0;
    for (size_t start = 0; start <= name.size();) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (!part.empty() && part != ".") {
            last = part;
            ++parts;
        }
        start = end + 1;
    }
    std::transform(last.begin(), last.end(), last.begin(), [](unsigned char c) { return std::tolower(c); });
    if (parts != 1) return 0;
    return last == kGlobalFile ? kGlobalSave : last == kSystemFile ? kSystemSave : 0;
}

void CSaveData::CallSaveHook(bool onLoad, const std::string& name) {
    const LuaHook hook = onLoad ? LuaHook::kOnLoad : LuaHook::kOnSave;
    const std::string function = m_engine->GetHookName(hook);
    if (function.empty() || !m_engine->GetLua().CallFunction(function, {{"file", name}})) return;
    m_engine->Log(1, onLoad ? "[Lua] onLoad %s: %s" : "[Lua] onSave %s: %s", function.c_str(),
                  m_engine->GetLua().m_response.c_str());
    m_engine->SetHookName(hook, "");  // a failing hook is not called again
}

bool CSaveData::SetAsideNotLoaded(const std::string& name) {
    const auto notLoaded = m_notLoaded.find(name);
    if (notLoaded == m_notLoaded.end()) return false;
    std::string aside, refusal;
    const bool stays = SetAsideInFolder(GetSaveFolder(), name, m_engine->GetCharset(), kNotLoadedSuffix, aside, refusal);
    const int error = errno;
    if (!stays || (refusal.empty() && error == ENOENT)) {  // a file gone meanwhile leaves nothing to keep
        if (!stays)
            m_engine->Log(1, "%s: the file was not loaded, so it is kept as %s, and this run writes its own.",
                          name.c_str(), aside.substr(aside.rfind('/') + 1).c_str());
        m_notLoaded.erase(notLoaded);
        return false;
    }
    if (!notLoaded->second) {
        notLoaded->second = true;
        m_engine->Log(1, "%s: the file was not loaded, and it cannot be set aside (%s), so it is kept as it is and "
                         "not written in this run.",
                      name.c_str(), refusal.empty() ? std::strerror(error) : refusal.c_str());
    }
    return true;
}

bool CSaveData::WriteFile(const std::string& name, char kind, uint32_t& bufferHint, const Record& record,
                          SaveFailure& failure) {
    if (m_noSave || SetAsideNotLoaded(name)) return false;
    const int32_t charset = m_engine->GetCharset();
    bool hadOld = false;
    bool written = false;
    std::optional<Sha1Digest> replaced;  // by an unsigned write, which the record then forgets
    Sha1Digest digest{};
    bool signs = false;
    std::string why;
    // A body that cannot get its memory fails as a full disk does: the old
    // file stays, and the other files of the save and the game go on.
    try {
        const SaveKey& key = LookUpKey(true);
        signs = key.state == SaveKey::State::kUsable;
        if (IsNameConfined(name, charset)) {
            const std::string folder = FolderOf(InSaveFolder(name));
            if (m_sweptFolders.insert(folder).second) RemoveLeftoverTemporaries(folder, charset);
            CFile old;
            old.SetCharset(charset);
            hadOld = !old.Open(InSaveFolder(name));
            if (hadOld && !signs) replaced = DigestOfSave(old);
        }
        CSerializer body(bufferHint);
        if (record(body))
            why = "the game's state could not be recorded";
        else
            written = !WriteSaveContainer(GetSaveFolder(), name, charset, body, kind, bufferHint, key.bytes, &why,
                                          &digest);
    } catch (const std::bad_alloc&) {
        why = kNoMemory;
    }
    if (written) {
        if (!signs) KnowUnsigned(name, digest, replaced ? &*replaced : nullptr);
        return false;
    }
    m_engine->Log(1, hadOld ? "%s: the save file could not be written, since %s; the old one is kept."
                            : "%s: the save file could not be written, since %s.",
                  name.c_str(), why.c_str());
    failure = {name, why, hadOld};
    return true;
}

void CSaveData::ShowSaveFailure(const SaveFailure& failure, bool asked) {
    if (m_failureShown && !asked) return;  // a full disk would otherwise ask at every click
    m_failureShown = true;
    // What the log says, for the player who sees no log.
    const std::string text = std::string(kSaveFailedText) + (failure.hadOld ? kOldSaveKeptText : "") + "\n" +
                             m_engine->ScriptToUtf8(failure.name) + "\n(" + m_engine->ScriptToUtf8(failure.why) + ")";
    CGameWindow* window = m_engine->GetWindow();
    platform::MessageBox(window ? window->GetHandle() : nullptr, text.c_str(), kSaveFailedCaption,
                         platform::MB_OK | platform::MB_ICONERROR);
}

bool CSaveData::Save(const std::string& name, bool withBackLog, bool force) {
    CVelmoraVariables& variables = m_engine->GetVariables();
    if (name.empty() && !force && !variables.IsGlobalChanged()) return false;
    SaveFailure slot, global, system;  // of the files not written
    const bool slotNamed = !name.empty() && GlobalFileKind(name) == 0;
    if (!name.empty() && !slotNamed) {
        // It would be overwritten by the global or system file at once.
        m_engine->Log(1, "%s: a slot save cannot take the name of the global or system file.", name.c_str());
        slot = {name, "a slot save cannot take the name of the global or system file", true};
    }
    if (slotNamed) CallSaveHook(false, name);  // before anything is written: the hook may still change the state
    // Each file is written on its own, the small global and system files
    // first: no failure of the slot's (its memory, its disk) costs the
    // player's global progress.
    if (force || variables.IsGlobalChanged()) {
        const CSaveData::ReadMarks& marks = m_engine->GetSavedState().alreadyRead;
        (void)WriteFile(kGlobalFile, kGlobalSave, m_globalBufferHint, [&](CSerializer& body) {
            WriteReadMarks(marks, body);
            WriteVariables(variables, body, kGlobalPrefix, 2);
            return false;
        }, global);
        variables.ClearGlobalChanged();
        (void)WriteFile(kSystemFile, kSystemSave, m_systemBufferHint, [&](CSerializer& body) {
            WriteVariables(variables, body, kSystemPrefix, 1);
            return false;
        }, system);
    }
    if (slotNamed)
        (void)WriteFile(name, kSlotSave, m_slotBufferHint,
                        [&](CSerializer& body) { return WriteState(body, withBackLog); }, slot);
    // The slot the player named comes first in what the player and the script are told.
    const SaveFailure& failed = !slot.name.empty() ? slot : !global.name.empty() ? global : system;
    m_lastFailure = failed.why;
    if (failed.name.empty()) {
        m_failureShown = false;
        return false;
    }
    // The save tag and the window's close pass the back-log: saves the player asked for.
    ShowSaveFailure(failed, withBackLog);
    return true;
}

const char* CSaveData::ReadSaveFileWhole(const std::string& name, SaveFileRead& read, int32_t& version) {
    const int32_t charset = m_engine->GetCharset();
    if (!IsNameConfined(name, charset)) return "its name leaves the save folder";
    // Nothing of the game changes yet: a read without memory refuses the
    // load as a damaged file is refused.
    try {
        std::vector<uint8_t> bytes;
        bool fromPack = false;
        if (const char* why = ReadSaveFile(name, charset, bytes, &fromPack)) {
            read.missing = why == kSaveFileMissing;
            return why;
        }
        if (const char* why = ReadSaveContainer(bytes.data(), bytes.size(), read.body, read.kind, version,
                                                &read.signature))
            return why;
        read.foreign = IsForeignSave(name, read.kind, bytes, read.signature, fromPack);
        return nullptr;
    } catch (const std::bad_alloc&) {
        return kNoMemoryToRead;
    }
}

std::string CSaveData::ReadFile(const std::string& name, bool& missing) {
    SaveFileRead read;
    const char* why = ReadSaveFileWhole(name, read, m_loadedVersion);
    missing = read.missing;
    if (why != nullptr) {
        // The player's global progress, whole but larger than the memory
        // left, is set aside when the run writes its own, never written over.
        if (why == kNoMemoryToRead && GlobalFileKind(name) != 0) m_notLoaded.emplace(name, false);
        return why;
    }
    const bool foreign = read.foreign;
    if (foreign)
        if (std::string why = AskToLoadForeignSave(name, read.signature); !why.empty()) {
            // The player's own progress, written when the key's disk failed, or
            // an earlier version's: writing over it would lose what the player
            // may still want; keeping it in place would lose this run's.
            if (GlobalFileKind(name) != 0) m_notLoaded.emplace(name, false);
            return why;
        }
    std::string refusal;
    switch (read.kind) {
    case kSlotSave:
        if (ReadState(read.body, m_loadedVersion, &refusal, foreign)) return refusal;
        break;
    case kGlobalSave:
        (void)ReadReadMarks(m_engine->GetSavedState().alreadyRead, read.body);  // absent: the marks stay
        ReadVariables(m_engine->GetVariables(), read.body, kGlobalPrefix, 2);
        break;
    case kSystemSave: ReadVariables(m_engine->GetVariables(), read.body, kSystemPrefix, 1); break;
    default: break;  // a kind of its own: nothing to read
    }
    // Accepted: the next write signs the global and system files, as a slot is signed when next saved.
    if (foreign && (read.kind == kGlobalSave || read.kind == kSystemSave)) m_engine->GetVariables().SetGlobalChanged();
    return {};
}

bool CSaveData::Load(const std::string& name, bool saveGlobalFirst) {
    // A load asked for by the load being made (its hook, a tag it runs)
    // would begin again and again until the stack ran out.
    if (m_loading) {
        m_engine->Log(1, "%s: the save file was not loaded, since a load was still rebuilding its scene.",
                      name.c_str());
        return true;
    }
    if (saveGlobalFirst) Save("", false, true);
    bool missing = false;
    m_loading = true;
    const std::string refusal = ReadFile(name, missing);
    if (refusal.empty()) CallSaveHook(true, name);
    m_loading = false;
    if (refusal.empty()) return false;
    if (saveGlobalFirst || !missing)
        m_engine->Log(1, "%s: the save file was not loaded, since %s; the game goes on as it was.", name.c_str(),
                      refusal.c_str());
    return true;
}

}  // namespace velmora
