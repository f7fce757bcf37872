// What the lookup of names (name_lookup.cpp) shares with the rest of the
// host file layer.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

namespace velmora::platform {

// Adds to the work that NameLookupWork reports.
void CountLookupWork(size_t work);
// Whether path names anything, a link that leads nowhere included.
bool Exists(const std::string& path);
// A descriptor of the regular file name in folder (a folder's descriptor, or
// AT_FDCWD), or -1. A pipe is looked at without waiting for a peer.
int OpenRegular(int folder, const std::string& name, int flags);
// A stream over fd (owned from then on), or null; fd is closed on failure.
std::FILE* StreamOf(int fd, const char* mode);
// Says that this process changed files or folders, or moved to another
// current folder: the folders that searches remember are walked again.
// Called after the change, so that a walk that began before it is not kept.
void NoteFileChange();

}  // namespace velmora::platform
