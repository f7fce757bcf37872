// The on-disk layout of pack files: an optional executable prefix, the header
// "pf" and a version digit, and the directory of each version (0: fixed
// records; 1-5: the serializer's legacy layout; 6-9: its tagged layout; 3, 5,
// 7 and 9 XOR-ed with the directory key; 4, 5, 8 and 9 with scrambled entries).
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "resources/file.h"
#include "resources/pack_file.h"

namespace velmora {

// What one pack directory may hold, far beyond real games' packs: its
// entries take some 190 bytes of memory each, and a microsecond or two to
// read, so a crafted directory of millions of tiny entries would hold the
// engine for seconds and take gigabytes.
constexpr uint32_t kMaxPackEntries = 1u << 18;
constexpr uint32_t kMaxPackDirectoryBytes = 64u << 20;

// The key of the directories of versions 3, 5, 7 and 9. It is a fixed value
// of the format, not a secret: packs are made with the same bytes.
const std::array<uint8_t, 20>& PackDirectoryKey();

// Reads the header and directory of the pack open in file (at any position)
// into pack, whose path is already the mount name. Entries whose bytes do not
// lie within the file are skipped. True when the file is no pack we can read,
// or when its directory goes beyond kMaxPackDirectoryBytes or holds more than
// limit entries (at most kMaxPackEntries): beyond then says which (English).
[[nodiscard]] bool ReadPackDirectory(CFile& file, CPackFile::CPackFileInfo& pack, uint32_t limit,
                                     std::string& beyond);

}  // namespace velmora
