// The player's key that signs their saves: random bytes made at the first
// save, kept in a folder of the engine's own in the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share). A save signed with it was made by
// this player's engine; any other save comes from elsewhere. A key is used
// only when the player alone holds it: a regular file reached without a
// link, the user's own, with no access for the group or other users, and
// out of a game's reach (never inside the game or save folder, where a
// game's own tags could copy it out).
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace velmora {

constexpr size_t kSaveKeySize = 32;  // bytes

// What a look for the key found.
struct SaveKey {
    enum class State {
        kUsable,    // bytes hold the key
        kNone,      // there is no key (none made yet, or a file holding none): nothing was signed with it
        kUnusable,  // a key may be there but cannot be used: what it signed cannot be checked
        kDamaged,   // a file that holds no key: what the key it held signed cannot be checked, and
                    // making a key sets the file aside
    };
    State state = State::kNone;
    std::string bytes;
    const char* why = nullptr;  // unless usable, why not, in words that follow "since"

    // A key may have signed the player's files, but they cannot be checked with it.
    bool CannotCheck() const { return state == State::kUnusable || state == State::kDamaged; }
};

// Whether a file at a host path would be within a game's reach.
using InGamesReach = std::function<bool(const std::string& path)>;

// Where the key lies; empty when the host names no user data folder.
std::string SaveKeyPath();
// The folder of the key, where what goes with it is kept too; empty when
// there is none or it is within a game's reach, and then *refused, when
// given, says why.
std::string SaveKeyFolder(const InGamesReach& inReach, const char** refused = nullptr);
// Reads the key.
SaveKey ReadSaveKey(const InGamesReach& inReach);
// Reads the key, making it from the system's random source where there is
// none or a damaged one; a file that holds no key (of another length) is
// first set aside under a name of its own (never deleted), which goes to
// *setAside. A key
// that cannot be used is never replaced: the saves it signed would all
// count as foreign.
SaveKey ReadOrMakeSaveKey(const InGamesReach& inReach, std::string* setAside = nullptr);
// Removes the temporary files that a run killed while it made the key, or
// wrote the record beside it, left in the key's folder
// (platform::RemovePrivateLeftovers): never the key or the record.
void RemoveSaveKeyLeftovers(const InGamesReach& inReach);

}  // namespace velmora
