// Reading pack headers and directories of every version.
#include "resources/pack_directory.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "resources/digest.h"
#include "resources/globals.h"
#include "resources/little_endian.h"
#include "resources/memory.h"
#include "resources/serializer.h"

namespace velmora {
namespace {

constexpr std::array<uint8_t, 20> kDirectoryKey = {'V', 'e', 'l', 'm', 'o', 'r', 'a', ' ', 'p', 'a',
                                                   'c', 'k', ' ', 'd', 'i', 'r', ' ', 'k', 'e', 'y'};
constexpr int32_t kExecutablePackStartOffset = 28;  // where an executable's header names the pack start
constexpr uint32_t kRecordNameSize = 260;           // version 0: name, then uint32 offset and size
constexpr uint32_t kRecordSize = kRecordNameSize + 8;

[[nodiscard]] bool ReadExactly(CFile& file, void* bytes, uint64_t count) {
    return file.Read(bytes, count) != count;
}

[[nodiscard]] bool ReadUInt32(CFile& file, uint32_t& value) {
    uint8_t bytes[4];
    if (ReadExactly(file, bytes, sizeof bytes)) return true;
    value = LoadUInt32(bytes);
    return false;
}

// Moves to the pack start and reads the version digit. A file that begins
// with 'M' is an executable with a pack appended ('M' must be followed by
// 'Z'): its header names the pack start at offset 28, or, when that is 0, the
// last 4 bytes of the file do. True when there is no pack header.
[[nodiscard]] bool ReadHeader(CFile& file, uint32_t& packStart, int& version) {
    uint8_t header[3];
    packStart = 0;
    if (file.Seek(0, SEEK_SET) != 0 || ReadExactly(file, header, sizeof header)) return true;
    if (header[0] == 'M') {
        if (header[1] != 'Z' || file.Seek(kExecutablePackStartOffset, SEEK_SET) != 0 ||
            ReadUInt32(file, packStart))
            return true;
        if (packStart == 0 && (file.Seek(-4, SEEK_END) != 0 || ReadUInt32(file, packStart))) return true;
        if (packStart > INT32_MAX || file.Seek(static_cast<int32_t>(packStart), SEEK_SET) != 0 ||
            ReadExactly(file, header, sizeof header))
            return true;
    }
    if (header[0] != 'p' || header[1] != 'f' || header[2] < '0' || header[2] > '9') return true;
    version = header[2] - '0';
    return false;
}

// An entry whose bytes lie outside the pack file (or whose offset or size
// the directory did not hold) could never be read: it is left out.
bool LiesWithin(const CPackFile::CFileInfo& entry, int64_t fileSize) {
    return entry.offset >= 0 && entry.size >= 0 && int64_t{entry.offset} + entry.size <= fileSize;
}

// True, with why in beyond, when a directory holds more entries than limit.
[[nodiscard]] bool HoldsTooMany(uint32_t count, uint32_t limit, std::string& beyond) {
    if (count <= limit) return false;
    beyond = "its directory holds " + std::to_string(count) + " entries, more than the " + std::to_string(limit) +
             " that packs may still take (a pack takes at most " + std::to_string(kMaxPackEntries) +
             ", all packs mounted at once " + std::to_string(kMaxMountedPackEntries) + ")";
    return true;
}

// Version 0: uint32 count and count fixed records; the last of equal names
// wins. Offsets count from the pack start. A short record fails the mount.
[[nodiscard]] bool ReadRecords(CFile& file, uint32_t packStart, int64_t fileSize, CPackFile::CPackFileInfo& pack,
                               uint32_t limit, std::string& beyond) {
    uint32_t count = 0;
    if (ReadUInt32(file, count)) return true;
    const int64_t position = file.Tell();
    if (position < 0 || count > (fileSize - position) / kRecordSize) return true;  // it would end short
    if (HoldsTooMany(count, limit, beyond)) return true;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t record[kRecordSize];
        if (ReadExactly(file, record, sizeof record)) return true;
        const uint64_t offset = uint64_t{LoadUInt32(record + kRecordNameSize)} + packStart;
        const uint32_t size = LoadUInt32(record + kRecordNameSize + 4);
        if (offset + size > static_cast<uint64_t>(fileSize)) continue;
        CPackFile::CFileInfo entry;
        entry.path = pack.path;
        entry.offset = static_cast<int32_t>(offset);
        entry.size = static_cast<int32_t>(size);
        const auto* name = reinterpret_cast<const char*>(record);
        pack.entries[std::string(name, strnlen(name, kRecordNameSize))] = std::move(entry);
    }
    return false;
}

// Versions 1-9: the entries of the clear directory; the first of equal names
// wins. Reading stops where the directory's data ends.
[[nodiscard]] bool ReadEntries(CSerializer& reader, int version, int64_t fileSize, CPackFile::CPackFileInfo& pack,
                               uint32_t limit, std::string& beyond) {
    uint32_t count = 0;
    reader.ReadUInt32(count);
    // the smallest entry is a name length and, in version 1, two numbers
    count = reader.ClampCount(count, version == 1 ? 12 : 4);
    if (HoldsTooMany(count, limit, beyond)) return true;
    pack.entries.reserve(count);  // bounded now; growing it entry by entry would rehash it again and again
    for (; count > 0; --count) {
        if (reader.GetStream()->GetRemaining() == 0) break;
        std::string name;
        CPackFile::CFileInfo entry;
        entry.offset = entry.size = -1;  // stays -1 when the directory ends before the field
        reader.ReadString(name);
        if (version == 1) {
            reader.ReadInt32(entry.offset);
            reader.ReadInt32(entry.size);
        } else {
            if (reader.SeekField(0, true)) break;
            entry.Deserialize(reader);
            reader.LeaveScope();
        }
        entry.path = pack.path;  // the stored path is the pack tool's, not ours
        if (LiesWithin(entry, fileSize)) pack.entries.emplace(std::move(name), std::move(entry));
    }
    return false;
}

}  // namespace

const std::array<uint8_t, 20>& PackDirectoryKey() {
    static const bool filled = (g_directoryKey = kDirectoryKey, true);  // once, before the first use
    (void)filled;
    return g_directoryKey;
}

namespace {

// ReadPackDirectory, with a shortage of memory left to it.
bool ReadDirectory(CFile& file, CPackFile::CPackFileInfo& pack, uint32_t limit, std::string& beyond) {
    // Entry offsets are 32-bit: a pack past 2 GiB cannot be addressed (its size is -1).
    const int64_t fileSize = file.GetSize();
    uint32_t packStart = 0;
    int version = 0;
    if (fileSize < 0 || ReadHeader(file, packStart, version)) return true;
    limit = std::min(limit, kMaxPackEntries);
    if (version == 0) return ReadRecords(file, packStart, fileSize, pack, limit, beyond);

    uint32_t length = 0;
    if (ReadUInt32(file, length)) return true;
    const int64_t position = file.Tell();
    // a crafted length must not make us allocate more than the file holds
    if (position < 0 || length > fileSize - position) return true;
    if (length > kMaxPackDirectoryBytes) {
        beyond = "its directory takes " + std::to_string(length) + " bytes, more than the " +
                 std::to_string(kMaxPackDirectoryBytes) + " a pack's directory may take";
        return true;
    }
    auto directory = std::make_shared<CMemory>(length);
    uint8_t* bytes = directory->GetData();
    if (ReadExactly(file, bytes, length)) return true;
    if (version == 3 || version == 5 || version == 7 || version == 9) {
        const auto& key = PackDirectoryKey();
        for (uint32_t i = 0; i < length; ++i) bytes[i] ^= key[i % key.size()];
    }
    if (version == 4 || version == 5 || version == 8 || version == 9) {
        pack.scrambled = true;
        pack.digest = Sha1(bytes, length);
    }
    CSerializer reader;
    reader.Begin(directory, version <= 5);
    return ReadEntries(reader, version, fileSize, pack, limit, beyond);
}

}  // namespace

bool ReadPackDirectory(CFile& file, CPackFile::CPackFileInfo& pack, uint32_t limit, std::string& beyond) {
    try {  // a directory of the size and count its header declares
        return ReadDirectory(file, pack, limit, beyond);
    } catch (const std::bad_alloc&) {
        beyond = "there is not enough memory for its directory";
        return true;
    }
}

}  // namespace velmora
