// Names in the save folder: joined to "SaveDataPath", never by changing the
// process's current folder, since the loader thread opens files meanwhile.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

std::string GetSaveFolder();  // "SaveDataPath"; "" the current folder
std::string InSaveFolder(const std::string& name);
// The folder part of a path ("." when it has none).
std::string FolderOf(const std::string& path);
// ReadSaveFile's reason for a file that neither the save folder nor the packs have.
extern const char kSaveFileMissing[];
// The whole file, from the save folder or else the packs: null, else why it
// was not read (neither has it, or it is larger than any save container).
// *fromPack, when given, tells an entry of a mounted pack (not a loose file).
[[nodiscard]] const char* ReadSaveFile(const std::string& name, int32_t charset, std::vector<uint8_t>& bytes,
                                       bool* fromPack = nullptr);

}  // namespace velmora
