// A process-wide name that only one running program can hold: the single
// instance of a game. It is a lock on a file in the user's runtime folder,
// so a program that crashed or was killed never keeps the next one out.
#pragma once
#include <string>

namespace velmora::platform {

enum class NamedMutexResult { kCreated, kAlreadyExists, kFailed };

// Takes the name for the rest of the process's life. kAlreadyExists when
// another running program holds it; kFailed when no lock file can be made.
NamedMutexResult CreateNamedMutex(const std::string& name);

// The lock file of a name: any byte outside [A-Za-z0-9._-] of the name is
// percent-coded, so a name can never reach another folder.
std::string NamedMutexPath(const std::string& name);

}  // namespace velmora::platform
