// The test packer: each version's directory, built from the format's rules.
#include "pack_writer.h"

#include <cstring>

#include "resources/digest.h"
#include "resources/pack_directory.h"
#include "resources/pack_file.h"
#include "resources/serializer.h"

namespace velmora {
namespace {

constexpr size_t kStubSize = 64;           // the stand-in executable before an appended pack
constexpr size_t kExecutablePackStart = 28;
constexpr size_t kRecordNameSize = 260;    // version 0 records: name, offset, size

struct Placed {
    std::string name;
    uint32_t offset;
    uint32_t size;
};

bool XorsDirectory(int version) { return version == 3 || version == 5 || version == 7 || version == 9; }
bool Scrambles(int version) { return version == 4 || version == 5 || version == 8 || version == 9; }

std::string RecordDirectory(const std::vector<Placed>& placed) {
    std::string out;
    AppendUInt32(out, static_cast<uint32_t>(placed.size()));
    for (const Placed& entry : placed) {
        std::string name = entry.name;
        name.resize(kRecordNameSize, '\0');
        out += name;
        AppendUInt32(out, entry.offset);
        AppendUInt32(out, entry.size);
    }
    return out;
}

// Versions 1-5: a root field table, the count, then flat entries (version 1)
// or names each followed by a scope of its own (length, field table, the
// entry, and spare bytes that the reader skips by the scope's length).
std::string LegacyDirectory(const std::vector<Placed>& placed, const PackLayout& layout) {
    std::string out;
    AppendUInt32(out, 1);  // a root field table that the directory reader does not consult
    AppendUInt32(out, 99);
    AppendUInt32(out, 0);
    AppendUInt32(out, static_cast<uint32_t>(placed.size()));
    for (const Placed& entry : placed) {
        AppendString(out, entry.name);
        if (layout.version == 1) {
            AppendUInt32(out, entry.offset);
            AppendUInt32(out, entry.size);
            continue;
        }
        std::string scope;
        AppendUInt32(scope, 0);  // the scope's field table: no marked fields
        AppendString(scope, layout.storedPath);
        AppendUInt32(scope, entry.offset);
        AppendUInt32(scope, entry.size);
        scope += "spare";
        AppendUInt32(out, static_cast<uint32_t>(scope.size()));
        out += scope;
    }
    return out;
}

// Versions 6-9: written by the serializer itself.
std::string TaggedDirectory(const std::vector<Placed>& placed, const PackLayout& layout) {
    CSerializer writer;
    writer.WriteUInt32(static_cast<uint32_t>(placed.size()));
    for (const Placed& entry : placed) {
        writer.WriteString(entry.name);
        writer.MarkField(0, true);
        CPackFile::CFileInfo info;
        info.path = layout.storedPath;
        info.offset = static_cast<int32_t>(entry.offset);
        info.size = static_cast<int32_t>(entry.size);
        info.Serialize(writer);
        writer.EndRecord();
    }
    writer.Finish();
    const auto block = writer.GetStream()->Flatten();
    return std::string(reinterpret_cast<const char*>(block->GetData()), block->GetLength());
}

std::string Directory(const std::vector<Placed>& placed, const PackLayout& layout) {
    if (layout.version == 0) return RecordDirectory(placed);
    return layout.version <= 5 ? LegacyDirectory(placed, layout) : TaggedDirectory(placed, layout);
}

// Entries laid out one after another from dataStart.
std::vector<Placed> Place(const std::vector<PackEntryData>& entries, uint32_t dataStart) {
    std::vector<Placed> placed;
    uint32_t offset = dataStart;
    for (const PackEntryData& entry : entries) {
        const auto size = static_cast<uint32_t>(entry.bytes.size());
        placed.push_back({entry.name, entry.storedOffset.value_or(offset), entry.storedSize.value_or(size)});
        offset += size;
    }
    return placed;
}

void StoreUInt32(std::string& out, size_t at, uint32_t value) {
    std::string bytes;
    AppendUInt32(bytes, value);
    out.replace(at, 4, bytes);
}

}  // namespace

void AppendUInt32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(value >> shift & 0xFF);
}

void AppendString(std::string& out, const std::string& value) {
    AppendUInt32(out, static_cast<uint32_t>(value.size()));
    out += value;
}

std::string MakeTestPack(const std::vector<PackEntryData>& entries, const PackLayout& layout) {
    std::string out;
    if (layout.prefix != ExecutablePrefix::kNone) {
        out = "MZ";
        out.resize(kStubSize, '\x90');
    }
    const auto packStart = static_cast<uint32_t>(out.size());
    out += "pf";
    out += static_cast<char>('0' + layout.version);

    // Version 0 counts offsets from the pack start, the others from the file's
    // start; the directory's length does not depend on the offsets in it.
    const size_t headerSize = out.size() + (layout.version == 0 ? 0 : 4);
    const size_t directorySize = Directory(Place(entries, 0), layout).size();
    const auto dataStart = static_cast<uint32_t>(headerSize + directorySize - (layout.version == 0 ? packStart : 0));
    std::string directory = Directory(Place(entries, dataStart), layout);

    std::string data;
    for (const PackEntryData& entry : entries) data += entry.bytes;
    if (Scrambles(layout.version)) {
        const Sha1Digest digest = Sha1(directory.data(), directory.size());
        size_t position = 0;
        for (const PackEntryData& entry : entries)
            for (size_t i = 0; i < entry.bytes.size(); ++i, ++position)
                data[position] = static_cast<char>(data[position] ^ digest[i % digest.size()]);
    }
    if (XorsDirectory(layout.version)) {
        const auto& key = PackDirectoryKey();
        for (size_t i = 0; i < directory.size(); ++i)
            directory[i] = static_cast<char>(directory[i] ^ key[i % key.size()]);
    }
    if (layout.version != 0) AppendUInt32(out, static_cast<uint32_t>(directory.size()));
    out += directory;
    out += data;

    if (layout.prefix == ExecutablePrefix::kHeaderOffset) {
        StoreUInt32(out, kExecutablePackStart, packStart);
    } else if (layout.prefix == ExecutablePrefix::kTrailer) {
        StoreUInt32(out, kExecutablePackStart, 0);
        AppendUInt32(out, packStart);
    }
    return out;
}

}  // namespace velmora
