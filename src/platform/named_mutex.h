// A process-wide name that only one running program can hold: the single
// instance of a game. It is a lock on a file in a folder that only the
// player can write (the runtime folder, else one in the player's data
// folder), so a program that crashed or was killed never keeps the next one
// out, and no other user can keep the player's game from starting.
#pragma once
#include <string>

namespace velmora::platform {

enum class NamedMutexResult { kCreated, kAlreadyExists, kFailed };

// Takes the name for the rest of the process's life. kAlreadyExists when
// another running program holds it; kFailed, with the reason in *why (words
// that follow "since"), when there is no lock to take: no folder only the
// player can write, or a file of the lock's name that is not the player's own
// (not a regular file, a link, another user's, or of a mode other than 0600),
// which is left as it is.
NamedMutexResult CreateNamedMutex(const std::string& name, std::string* why = nullptr);

// The lock file of a name, empty when no folder only the player can write
// can be had. Any byte outside [A-Za-z0-9._-] of the name is percent-coded,
// so a name can never reach another folder.
std::string NamedMutexPath(const std::string& name);

}  // namespace velmora::platform
