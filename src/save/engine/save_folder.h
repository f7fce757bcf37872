// Names in the save folder: joined to "SaveDataPath", never by changing the
// process's current folder, since the loader thread opens files meanwhile.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

std::string InSaveFolder(const std::string& name);
// The whole file, from the save folder or else the packs; true when neither has it.
[[nodiscard]] bool ReadWholeFile(const std::string& name, int32_t charset, std::vector<uint8_t>& bytes);

}  // namespace velmora
