// The on-disk layout of pack files: an optional executable prefix, the header
// "pf" and a version digit, and the directory of each version (0: fixed
// records; 1-5: the serializer's legacy layout; 6-9: its tagged layout; 3, 5,
// 7 and 9 XOR-ed with the directory key; 4, 5, 8 and 9 with scrambled entries).
#pragma once
#include <array>
#include <cstdint>

#include "resources/file.h"
#include "resources/pack_file.h"

namespace velmora {

// The key of the directories of versions 3, 5, 7 and 9. It is a fixed value
// of the format, not a secret: packs are made with the same bytes.
const std::array<uint8_t, 20>& PackDirectoryKey();

// Reads the header and directory of the pack open in file (at any position)
// into pack, whose path is already the mount name. Entries whose bytes do not
// lie within the file are skipped. True when the file is no pack we can read.
[[nodiscard]] bool ReadPackDirectory(CFile& file, CPackFile::CPackFileInfo& pack);

}  // namespace velmora
