// Files that the engine finds in a folder other users can write too (the
// single-instance lock, the debugger link's shared objects): one is taken
// only when it is the player's alone, a regular file of the player's with
// mode 0600. Anything else could be changed, swapped or read by others.
#pragma once
#include <sys/stat.h>

#include <string>

namespace velmora::platform {

// The only mode such a file may have: the player reads and writes it, no one else.
constexpr mode_t kPlayersOwnMode = 0600;

// Opens the file at path for reading and writing when it is the player's
// alone, never following a symbolic link nor waiting on a pipe. Else -1 and
// why not, in words that follow the file's name; why is empty when there is
// no such file. Nothing else is opened, so a pipe or a device is never touched.
int OpenPlayersOwnFile(const std::string& path, std::string& why);

}  // namespace velmora::platform
