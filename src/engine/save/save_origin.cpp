// Whose save a file is: the player's own saves carry the signature of their
// key and load as they were made; a save from elsewhere loads only when the
// player agrees, and is then held to what the game's scripts could do.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "engine/save/save_folder.h"
#include "platform/message_box.h"
#include "resources/digest.h"
#include "resources/dynamic_variables.h"
#include "resources/file.h"
#include "resources/read_names.h"
#include "save/save_data.h"
#include "save/save_key.h"
#include "engine/velmora.h"
#include "shell/game_window.h"

namespace velmora {
namespace {

// Set to "1", every save from elsewhere is loaded as if the player said yes:
// for tests, and for players who move their own saves between machines.
constexpr char kTrustForeignSaves[] = "VELMORA_TRUST_FOREIGN_SAVES";
constexpr char kForeignSaveCaption[] = "セーブデータの確認";
constexpr char kForeignSaveFormat[] =
    "「%s」は、あなたがこのゲームで作ったセーブデータではありません"
    "（他の人や他のパソコンで作られたもの、書き換えられたもの、または以前の版で作られたものです）。\n"
    "読み込むと、ゲームを再開する場所とゲームの変数の値を、このセーブデータが決めます。"
    "ゲーム自身のスクリプトはその値のまま動くため、ゲームにできること（ファイルの書き換えや削除も含みます）が、"
    "このセーブデータの選んだ値で行われることがあります。\n"
    "出どころを信頼できる場合だけ読み込んでください。読み込みますか？\n\n"
    "\"%s\" is not a save you made with this game (it was made by someone else or on another computer, "
    "was edited, or comes from an earlier version). If you load it, it chooses where the game resumes and the "
    "values of the game's own variables, and the game's own scripts then run with those values: anything the game "
    "can do, changing or deleting files included, may be done with values this save chose. "
    "Load it only if you trust where it came from. Load it?";

// A key or record in the game or save folder could be copied out, or
// written, by the game's own tags.
InGamesReach GamesReach(int32_t charset) {
    const std::string game = CDynamicVariables::GetInstance()->GetString("GameDataPath");
    const std::string saves = GetSaveFolder();
    return [=](const std::string& path) {
        return IsWriteInside(path, game, charset) || IsWriteInside(path, saves, charset);
    };
}

}  // namespace

const SaveKey& CSaveData::LookUpKey(bool make) {
    // A damaged key is looked at again when a write would replace it.
    if (m_key.state != SaveKey::State::kNone && !(make && m_key.state == SaveKey::State::kDamaged)) return m_key;
    std::string setAside;
    m_key = make ? ReadOrMakeSaveKey(GamesReach(m_engine->GetCharset()), &setAside)
                 : ReadSaveKey(GamesReach(m_engine->GetCharset()));
    if (!setAside.empty())
        m_engine->Log(1, "The player's save key file held no key (%s); it is kept as %s, and a new key is made.",
                      SaveKeyPath().c_str(), setAside.c_str());
    // A key not made yet is no failure until a write would make it.
    const bool writesUnsigned =
        m_key.state == SaveKey::State::kUnusable || (make && m_key.state == SaveKey::State::kNone);
    if (writesUnsigned && m_keyFailure != m_key.why) {
        m_keyFailure = m_key.why;
        m_engine->Log(1, "Saves are written unsigned, since %s (%s).", m_key.why, SaveKeyPath().c_str());
    }
    return m_key;
}

void CSaveData::RemoveKeyLeftovers() { RemoveSaveKeyLeftovers(GamesReach(m_engine->GetCharset())); }

CKnownSaves& CSaveData::KnownSaves() {
    if (!m_knownSavesRead) {
        const std::string folder = SaveKeyFolder(GamesReach(m_engine->GetCharset()));
        m_knownSaves.Open(folder.empty() ? folder : folder + "/" + kKnownSavesName);
        // Only once read whole: a read without memory is tried again, since a
        // record half read would be written back without the rest.
        m_knownSavesRead = true;
    }
    return m_knownSaves;
}

// The one place where a save is found foreign: every load asks it.
bool CSaveData::IsForeignSave(const std::string& name, char kind, const std::vector<uint8_t>& bytes,
                              const SaveSignature& signature, bool fromPack) {
    if (fromPack) return false;
    const SaveKey& key = LookUpKey(false);
    if (key.state == SaveKey::State::kUsable && IsSignedWith(bytes.data(), signature, key.bytes)) return false;
    const bool uncheckable = key.CannotCheck();
    const Sha1Digest digest = Sha1(bytes.data(), bytes.size());
    if (signature.present) {
        // Signed with a key this run cannot use: as far as anyone can tell,
        // the player's global progress, which must not be lost, when it
        // stands where the engine keeps that progress (a copy under another
        // name is someone's file brought in); it stays unchecked in what the
        // run writes.
        if (!uncheckable || kind == 0 || GlobalFileKind(name) != kind) return true;
        m_unchecked.try_emplace(digest, bytes.begin(), bytes.end());
        return false;
    }
    CKnownSaves& known = KnownSaves();
    const std::vector<Sha1Digest>* sources = known.Find(digest);
    if (sources == nullptr) return true;
    for (const Sha1Digest& source : *sources) {
        if (uncheckable)
            m_unchecked.try_emplace(source, known.Source(source));
        else if (!IsFileSignedWith(known.Source(source), key.bytes))
            return true;
    }
    return false;
}

void CSaveData::KnowUnsigned(const std::string& name, const Sha1Digest& written, const Sha1Digest* replaced) {
    bool failed = false;
    bool lackedMemory = false;
    // What a shortage of memory kept out of the record goes in with the next
    // file, in the order written; each is taken out before it is added, so
    // that none counts twice.
    try {
        m_unrecorded.emplace_back(written, replaced ? std::optional<Sha1Digest>(*replaced) : std::nullopt);
        if (m_unrecorded.size() > CKnownSaves::kMostEntries) m_unrecorded.erase(m_unrecorded.begin());
        CKnownSaves& known = KnownSaves();
        while (!m_unrecorded.empty()) {
            const auto [file, before] = m_unrecorded.front();
            m_unrecorded.erase(m_unrecorded.begin());
            failed = known.Add(file, before ? &*before : nullptr, m_unchecked) || failed;
        }
    } catch (const std::bad_alloc&) {
        failed = lackedMemory = true;
    }
    if (!failed || m_knownFailureSaid) return;
    m_knownFailureSaid = true;
    if (lackedMemory) {
        m_engine->Log(1, "%s: the file written unsigned could not be recorded beside the player's save key, since "
                         "there was not enough memory for it; the next file this run writes records it, else a "
                         "later run will ask about it.", name.c_str());
        return;
    }
    const char* refused = nullptr;
    if (!SaveKeyFolder(GamesReach(m_engine->GetCharset()), &refused).empty()) {
        m_engine->Log(1, "%s: the file written unsigned could not be recorded beside the player's save key; a later "
                         "run will ask about it.", name.c_str());
        return;
    }
    // No record can be kept at all: the global and system files this run
    // writes are foreign to the next run, which asks about them or keeps
    // them unloaded.
    const std::string key = SaveKeyPath();
    m_engine->Log(1, "%s: the file written unsigned cannot be recorded for a later run, since %s (%s): the next run "
                     "takes what this run writes unsigned as saves from elsewhere, so this run's global progress is "
                     "not kept for it.",
                  name.c_str(), refused, key.empty() ? "none" : key.substr(0, key.rfind('/')).c_str());
}

std::string CSaveData::AskToLoadForeignSave(const std::string& name, const SaveSignature& signature) {
    const char* trust = std::getenv(kTrustForeignSaves);
    if (trust != nullptr && std::strcmp(trust, "1") == 0) return {};
    const std::string origin =
        !signature.present ? "it is not one of the player's own saves (it carries no signature: a save from another "
                             "user or computer, or from an earlier version)"
        : m_key.CannotCheck()
            ? "it is not one of the player's own saves (its signature cannot be checked, since the player's key "
              "cannot be used)"
            : "it is not one of the player's own saves (its signature is not of the player's key: another user's "
              "save, or an edited one)";
    if (!platform::CanShowMessageBox()) return origin + ", and no player could be asked to agree to load it";
    const std::string shown = m_engine->ScriptToUtf8(name);
    std::string text(sizeof kForeignSaveFormat + 2 * shown.size(), '\0');
    text.resize(static_cast<size_t>(std::snprintf(text.data(), text.size(), kForeignSaveFormat, shown.c_str(),
                                                  shown.c_str())));
    CGameWindow* window = m_engine->GetWindow();
    // No is the default: Enter, Escape and the close button all leave the save unloaded.
    const uint32_t type = platform::MB_OKCANCEL | platform::MB_DEFBUTTON2 | platform::MB_ICONWARNING;
    platform::MessageBoxEnd end;
    const int32_t answer = platform::MessageBox(window ? window->GetHandle() : nullptr, text.c_str(),
                                                kForeignSaveCaption, type, &end);
    if (!end.shown) return origin + ", and no player could be asked to agree to load it";
    return answer == platform::IDOK ? std::string() : origin + ", and the player did not agree to load it";
}

}  // namespace velmora
