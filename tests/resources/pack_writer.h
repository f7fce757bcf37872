// A packer for tests: writes pack files of every version (0-9), optionally
// appended to a stand-in Windows executable, with the directory XOR and the
// entry scrambling of the versions that have them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct PackEntryData {
    std::string name;
    std::string bytes;
    // Stored in place of the real offset or size, to make bad packs.
    std::optional<uint32_t> storedOffset = std::nullopt;
    std::optional<uint32_t> storedSize = std::nullopt;
};

enum class ExecutablePrefix {
    kNone,
    kHeaderOffset,  // "MZ" stub whose header names the pack start at offset 28
    kTrailer,       // offset 28 holds 0; the last 4 bytes of the file name the pack start
};

struct PackLayout {
    int version = 2;
    ExecutablePrefix prefix = ExecutablePrefix::kNone;
    std::string storedPath = "packer\\original.pfs";  // what the packing tool writes as each entry's path
};

// The bytes of a whole pack file holding entries in the order given.
std::string MakeTestPack(const std::vector<PackEntryData>& entries, const PackLayout& layout);

// Little-endian helpers for hand-made packs.
void AppendUInt32(std::string& out, uint32_t value);
void AppendString(std::string& out, const std::string& value);  // uint32 length, the bytes

}  // namespace velmora
