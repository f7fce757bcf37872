// Whose save a file is: the player's own saves carry the signature of their
// key and load as they were made; a save from elsewhere loads only when the
// player agrees, and is then held to what the game's scripts could do.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/message_box.h"
#include "resources/digest.h"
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

}  // namespace

const std::string& CSaveData::GetSigningKey() {
    if (!m_signingKey.empty()) return m_signingKey;
    const char* why = ReadOrMakeSaveKey(m_signingKey);
    if (why != nullptr && m_keyFailure != why) {
        m_keyFailure = why;
        m_engine->Log(1, "Saves are written unsigned, since %s (%s): a load of them will ask the player first.", why,
                      SaveKeyPath().c_str());
    }
    return m_signingKey;
}

// The one place where a save is found foreign: every load asks it.
bool CSaveData::IsForeignSave(const std::vector<uint8_t>& bytes, const SaveSignature& signature, bool fromPack) {
    if (fromPack) return false;
    if (m_signingKey.empty()) (void)ReadSaveKey(m_signingKey);  // none: no save is the player's
    if (IsSignedWith(bytes.data(), signature, m_signingKey)) return false;
    if (signature.present || m_writtenUnsigned.empty()) return true;
    // Written unsigned in this run, for want of a key: the same bytes are still the run's own.
    const Sha1Digest digest = Sha1(bytes.data(), bytes.size());
    for (const auto& entry : m_writtenUnsigned)
        if (entry.second == digest) return false;
    return true;
}

std::string CSaveData::AskToLoadForeignSave(const std::string& name, const SaveSignature& signature) {
    const char* trust = std::getenv(kTrustForeignSaves);
    if (trust != nullptr && std::strcmp(trust, "1") == 0) return {};
    const std::string origin = signature.present
        ? "it is not one of the player's own saves (its signature is not of the player's key: another user's "
          "save, or an edited one)"
        : "it is not one of the player's own saves (it carries no signature: a save from another user or "
          "computer, or from an earlier version)";
    if (!platform::CanShowMessageBox()) return origin + ", and no player could be asked to agree to load it";
    const std::string shown = m_engine->ScriptToUtf8(name);
    std::string text(sizeof kForeignSaveFormat + 2 * shown.size(), '\0');
    text.resize(static_cast<size_t>(std::snprintf(text.data(), text.size(), kForeignSaveFormat, shown.c_str(),
                                                  shown.c_str())));
    CGameWindow* window = m_engine->GetWindow();
    // No is the default: Enter, Escape and the close button all leave the save unloaded.
    const uint32_t type = platform::MB_OKCANCEL | platform::MB_DEFBUTTON2 | platform::MB_ICONWARNING;
    const int32_t answer =
        platform::MessageBox(window ? window->GetHandle() : nullptr, text.c_str(), kForeignSaveCaption, type);
    return answer == platform::IDOK ? std::string() : origin + ", and the player did not agree to load it";
}

}  // namespace velmora
