// Reading and making the player's save-signing key.
#include "save/save_key.h"

#include <utility>

#include "platform/file_system.h"
#include "platform/random_bytes.h"
#include "platform/system_info.h"
#include "resources/read_names.h"
#include "resources/replacing_file.h"

namespace velmora {
namespace {

using Found = platform::PrivateFile::Found;
using State = SaveKey::State;

// The suffix handed to SetFileAside when a damaged key file is moved out of the key's place; the
// name the file then gets goes back through setAside.
constexpr char kSetAsideSuffix[] = ".held-no-key";
// Shared with ReadOrMakeSaveKey, so a damaged file that could not be set aside is reported with
// the same reason as the damage itself.
constexpr char kDamagedWhy[] = "the player's save key file is damaged (it does not hold a key)";

// Every failure carries empty bytes and a static reason; only kUsable results have bytes and a
// null why.
SaveKey Failed(State state, const char* why) { return {state, {}, why}; }

// The key at path: found usable, none there, or one that cannot be used.
SaveKey ReadKeyFile(const std::string& path) {
    platform::PrivateFile file = platform::ReadPrivateFile(path, kSaveKeySize);
    switch (file.found) {
    case Found::kNothing: return Failed(State::kNone, "the player's save key does not exist yet");
    case Found::kUnreadable: return Failed(State::kUnusable, "the player's save key cannot be read");
    case Found::kLink: return Failed(State::kUnusable, "the player's save key is a symbolic link");
    case Found::kNotAFile: return Failed(State::kUnusable, "the player's save key is not a file");
    case Found::kOtherOwner: return Failed(State::kUnusable, "the player's save key belongs to another user");
    case Found::kFile: break;
    }
    // The engine never writes such a file: the key it held, which may have
    // signed the player's saves, is lost.
    if (file.bytes.size() != kSaveKeySize) return Failed(State::kDamaged, kDamagedWhy);
    // The length is checked before the mode, so a wrong-length file counts as damaged even when
    // others can reach it; a damaged file is set aside and replaced, while an unusable one is
    // never replaced.
    if (file.shared)
        return Failed(State::kUnusable, "the player's save key file lets other users in (its mode is not 0600)");
    return {State::kUsable, std::move(file.bytes), nullptr};
}

// The key's path, or why there is none that may be used.
const char* KeyPlace(const InGamesReach& inReach, std::string& path) {
    path = SaveKeyPath();
    if (path.empty()) return "the system names no data folder for the player's save key";
    if (inReach(path)) return "the player's save key would lie inside the game or save folder";
    return nullptr;
}

}  // namespace

std::string SaveKeyPath() {
    std::string folder;
    // A nonzero result from GetSpecialFolder means no folder, and the empty path that follows is
    // what KeyPlace refuses.
    if (platform::GetSpecialFolder(platform::CSIDL_LOCAL_APPDATA, folder)) return {};
    // With a data folder of /home/p/.local/share, the key lies at
    // /home/p/.local/share/<kEngineDataFolder>/<kSaveKeyName>.
    return folder + "/" + kEngineDataFolder + "/" + kSaveKeyName;
}

std::string SaveKeyFolder(const InGamesReach& inReach, const char** refused) {
    std::string path;
    // *refused is written only on refusal and left untouched when a folder is returned.
    if (const char* why = KeyPlace(inReach, path)) {
        if (refused) *refused = why;
        return {};
    }
    // A path from SaveKeyPath always holds a '/', so this keeps everything before the key's own
    // name.
    return path.substr(0, path.rfind('/'));
}

SaveKey ReadSaveKey(const InGamesReach& inReach) {
    std::string path;
    // A refused place counts as unusable, not as none, so no caller ever makes a key there.
    if (const char* why = KeyPlace(inReach, path)) return Failed(State::kUnusable, why);
    return ReadKeyFile(path);
}

SaveKey ReadOrMakeSaveKey(const InGamesReach& inReach, std::string* setAside) {
    std::string path;
    if (const char* why = KeyPlace(inReach, path)) return Failed(State::kUnusable, why);
    SaveKey key = ReadKeyFile(path);
    // Only a missing or damaged key goes on to be made: a usable key is returned as is, and an
    // unusable one is kept so its saves still match it.
    if (key.state != State::kNone && key.state != State::kDamaged) return key;
    std::string aside;
    if (key.state == State::kDamaged) {
        // A nonzero result means the damaged file could not be moved, so it still holds the key's
        // place; returning unusable keeps a new key from being written over it.
        if (platform::SetFileAside(path, kSetAsideSuffix, aside))  // still in the key's place
            return Failed(State::kUnusable, kDamagedWhy);
        if (setAside) *setAside = aside;
    }
    std::string fresh(kSaveKeySize, '\0');
    // A nonzero result means no random bytes; any damaged file has already been set aside by then.
    if (platform::FillRandomBytes(fresh.data(), fresh.size()))
        return Failed(State::kNone, "the system gave no random bytes for a new save key");
    // 0 means this run made the file, 1 means one was already there, and anything else means
    // failure.
    switch (platform::CreatePrivateFile(path, fresh.data(), fresh.size())) {
    case 0: return {State::kUsable, std::move(fresh), nullptr};
    case 1: return ReadKeyFile(path);  // another run of the engine made it first
    default: return Failed(State::kNone, "the player's save key could not be made");
    }
}

void RemoveSaveKeyLeftovers(const InGamesReach& inReach) {
    // Called without refused: a refused or missing folder yields an empty string, and then nothing
    // is removed.
    const std::string folder = SaveKeyFolder(inReach);
    if (folder.empty()) return;
    for (const char* name : {kSaveKeyName, kKnownSavesName})
        platform::RemovePrivateLeftovers(folder + "/" + name, kLeftoverTemporaryAge);
}

}  // namespace velmora
