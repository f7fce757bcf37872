// The player's key that signs their saves: random bytes made at the first
// save, kept in a folder of the engine's own in the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share), readable by the player alone. A
// save signed with it was made by this player's engine; any other save
// comes from elsewhere.
#pragma once
#include <cstddef>
#include <string>

namespace velmora {

constexpr size_t kSaveKeySize = 32;  // bytes

// Where the key lies; empty when the host names no user data folder.
std::string SaveKeyPath();
// Reads the key: null, else why there is none (in words that follow "since").
[[nodiscard]] const char* ReadSaveKey(std::string& key);
// Reads the key, first making it from the system's random source when there
// is no key file at all; a key file that cannot be read is never replaced,
// since the saves it signed would then all count as foreign. Null, else why
// there is no key.
[[nodiscard]] const char* ReadOrMakeSaveKey(std::string& key);

}  // namespace velmora
