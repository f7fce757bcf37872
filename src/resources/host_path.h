// Names of the engine's charsets turned into the host's paths, for the file
// helpers of this library.
#pragma once
#include <cstdint>
#include <string>

namespace velmora {

// The host path of a name: '\' and '/' that are characters of their own
// become '/' (a Shift_JIS trail byte can be 0x5C), and the bytes become UTF-8.
// Only the game's part of a name is mapped so: a name that begins with a host
// folder (AddHostFolder) keeps that folder as the system named it.
// True when the name cannot be converted exactly, and for a name that holds
// a NUL: the system would take only what comes before it.
[[nodiscard]] bool ToHostPath(const std::string& name, int32_t charset, std::string& path);

// A folder the system named, not a game (the game folder, a special folder
// that holds the saves), as an absolute host path. On Linux a '\' in a
// folder's name is a character of it, never a separator: a name that begins
// with this folder, in the form of its charset, followed by a separator or
// its end, keeps the folder as it is. A relative path is not taken.
void AddHostFolder(const std::string& path);
void ForgetHostFolders();  // for tests

}  // namespace velmora
