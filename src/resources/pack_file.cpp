// Opening loose files and pack entries, reading within an entry, mounting
// packs with their patches, and magic paths.
#include "resources/pack_file.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unordered_set>

#include "platform/file_system.h"
#include "resources/globals.h"
#include "resources/host_path.h"
#include "resources/pack_directory.h"
#include "resources/read_names.h"
#include "resources/serializer.h"
#include "resources/string_helpers.h"

namespace velmora {

std::unordered_map<std::string, CPackFile::PackPointer> g_packRegistry;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Packs refused at their mount, not read again; and the refusals not yet taken.
std::unordered_set<std::string> g_refusedPacks;
std::vector<PackRefusal> g_packRefusals;

[[maybe_unused]] const bool g_releaseRegistered = (RegisterGlobalRelease(GlobalSlot::kPackRegistry,
                                                                         [] {
                                                                             g_packRegistry.clear();
                                                                             g_refusedPacks.clear();
                                                                             g_packRefusals.clear();
                                                                         }),
                                                   true);

// The first '/' or '\' of text that is a character of its own (a Shift_JIS
// trail byte can be 0x5C), or the terminating NUL.
const char* FindSeparator(const char* text, int32_t charset) {
    for (size_t n; (n = MultibyteLength(text, charset)) != 0; text += n)
        if (n == 1 && (*text == '/' || *text == '\\')) break;
    return text;
}

CPackFile::PackPointer FindRegistered(const std::string& name) {
    const auto found = g_packRegistry.find(name);
    return found != g_packRegistry.end() ? found->second : nullptr;
}

// Byte p of a scrambled entry is stored XOR-ed with digest[p mod 20]; whole
// 20-byte runs go through a loop of fixed length that the compiler widens.
void Unscramble(void* buffer, uint64_t count, int32_t position, const std::array<uint8_t, 20>& digest) {
    constexpr size_t kPeriod = std::tuple_size<std::array<uint8_t, 20>>::value;
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t k = static_cast<size_t>(position) % kPeriod;
    uint64_t i = 0;
    for (; i < count && k != 0; ++i, k = (k + 1) % kPeriod) bytes[i] ^= digest[k];
    for (; count - i >= kPeriod; i += kPeriod)
        for (size_t j = 0; j < kPeriod; ++j) bytes[i + j] ^= digest[j];
    for (size_t j = 0; i < count; ++i, ++j) bytes[i] ^= digest[j];
}

// The entries a pack mounted now may hold: kMaxPackEntries, or what the
// registered packs leave of kMaxMountedPackEntries when that is less.
uint32_t EntriesLeft() {
    size_t taken = 0;
    for (const auto& [name, pack] : g_packRegistry) taken += pack->entries.size();
    if (taken >= kMaxMountedPackEntries) return 0;
    return std::min(kMaxPackEntries, static_cast<uint32_t>(kMaxMountedPackEntries - taken));
}

// Remembers a pack refused at its mount, so that it is not read again, and
// keeps why for the engine's log.
void Refuse(const std::string& name, const std::string& why) {
    g_refusedPacks.insert(name);
    g_packRefusals.push_back({name, why});
}

const CPackFile::CFileInfo* FindEntry(const CPackFile::PackPointer& pack, const std::string& name) {
    if (!pack) return nullptr;
    const auto found = pack->entries.find(name);
    return found != pack->entries.end() ? &found->second : nullptr;
}

// The folders of a name, as the folder packs are looked for by them: ""
// and "." are dropped and ".." takes away the folder before it (kept at the
// start), so that each leading folder is one place, found once. A name that
// goes down and up again ("bgm/../bgm/../…") would otherwise find a pack
// again and again, under ever longer names, each mounted anew.
struct SFolderPath {
    bool absolute = false;  // the name starts with a separator
    std::vector<std::string> parts;

    SFolderPath(const std::string& name, int32_t charset) {
        const char* part = name.c_str();
        absolute = *part != '\0' && FindSeparator(part, charset) == part;
        for (const char* cut = part;; part = ++cut) {
            cut = FindSeparator(cut, charset);
            const std::string text(part, cut);
            if (text == ".." && !parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!text.empty() && text != ".")
                parts.push_back(text);
            if (*cut == '\0') return;
        }
    }
    // Parts from, from + 1, ... with '\' between.
    std::string Join(size_t from) const {
        std::string joined;
        for (size_t i = from; i < parts.size(); ++i) (joined += i > from ? "\\" : "") += parts[i];
        return joined;
    }
};

}  // namespace

// --- directory entries ---

void CPackFile::CFileInfo::Serialize(CSerializer& serializer) const {
    serializer.WriteString(path);
    serializer.WriteInt32(offset);
    serializer.WriteInt32(size);
}

void CPackFile::CFileInfo::Deserialize(CSerializer& serializer) {
    serializer.ReadString(path);
    serializer.ReadInt32(offset);
    serializer.ReadInt32(size);
}

// --- CPackFile ---

CPackFile::~CPackFile() = default;

std::unique_ptr<CFile> CPackFile::Clone(bool copyState) const {
    return FinishClone(std::make_unique<CPackFile>(), copyState);
}

std::unique_ptr<CFile> CPackFile::FinishClone(std::unique_ptr<CPackFile> copy, bool copyState) const {
    if (!copyState) return copy;
    copy->SetCharset(GetCharset());
    copy->m_rawMode = m_rawMode;
    copy->m_packsOnly = m_packsOnly;
    if (GetStream() == nullptr) return copy;
    // A stream of its own on the same file, so that each is closed once.
    const long position = std::ftell(GetStream());
    const std::string& file = m_entry.path.empty() ? GetName() : m_entry.path;
    if (position < 0 || position > INT32_MAX || copy->CFile::Open(file) ||
        copy->CFile::Seek(static_cast<int32_t>(position), SEEK_SET) != 0) {
        copy->Reset();
        return copy;
    }
    copy->SetName(GetName());
    copy->m_entry = m_entry;
    copy->m_pack = m_pack;
    return copy;
}

void CPackFile::Reset() {
    CPackFile::Close();
    m_pack.reset();
}

CPackFile::KeptStream::~KeptStream() {
    if (stream != nullptr) std::fclose(stream);
}

bool CPackFile::Open(const std::string& name) {
    const CFileSearch search;  // the loose file and the folder packs walk the folders once
    KeptStream kept;
    if (!m_entry.path.empty()) {
        kept.path = m_entry.path;
        kept.stream = TakeStream();
    }
    Reset();
    if (name.size() > platform::kMaxPathBytes) return true;  // as CFile::Open, before any lookup
    std::string path = name;
    std::replace(path.begin(), path.end(), '/', '\\');

    // A loose file takes the place of a packed one.
    if (!m_packsOnly && !CFile::Open(path)) {
        // CFile::GetSize would measure through this class's Tell, bounded by the entry.
        const bool measured = CFile::Seek(0, SEEK_END) == 0;
        m_entry.size = measured ? CFile::Tell() : -1;
        if (!measured || m_entry.size < 0 || CFile::Seek(0, SEEK_SET) != 0) {
            Reset();  // past 2 GiB a file has no 32-bit size
            return true;
        }
        return false;
    }

    const Lock lock(g_packMutex);
    if (const PackPointer root = MountRoot(g_rootPackName)) {
        if (const CFileInfo* entry = FindEntry(root, path)) return OpenEntry(*entry, path, kept);
    } else {
        g_rootPackName.clear();  // later opens do not try again
    }
    if (*FindSeparator(path.c_str(), GetCharset()) == '\0' || g_packMisses.count(path) != 0) return true;
    const CFileInfo* entry = FindInFolderPacks(path, false);
    if (entry == nullptr) entry = FindInFolderPacks(path, true);
    if (entry != nullptr) return OpenEntry(*entry, path, kept);
    g_packMisses.insert(path);
    return true;
}

const CPackFile::CFileInfo* CPackFile::FindInFolderPacks(const std::string& path, bool mount) {
    // Each leading folder p1\...\pj may be a pack named like it, with the
    // extension or, when pj has no '.', without it, holding the rest of the
    // path (empty for j = k). A name with a '.' is mounted only with the
    // extension: so every name mounted is one that no writer writes
    // (read_names.h). ('.' is never part of a multibyte character.) A step
    // costs what its own folder's name does, however long the path: the
    // registered packs are asked only for names as short as one of theirs,
    // and packs are mounted only where the host has a file of the name.
    const SFolderPath folders(path, GetCharset());
    size_t longest = 0;
    for (const auto& [name, pack] : g_packRegistry) longest = std::max(longest, name.size());
    std::vector<uint8_t> files;
    if (mount) {
        std::vector<std::string> hostParts(folders.parts.size());
        size_t converted = 0;
        while (converted < hostParts.size() && !ToHostPath(folders.parts[converted], GetCharset(), hostParts[converted]))
            ++converted;
        hostParts.resize(converted);  // a part with no host name names no file, nor does anything below it
        files = platform::FindFilesAlongPath(hostParts, folders.absolute, g_folderPackExtension);
    }
    const std::string& extension = g_folderPackExtension;
    std::string prefix = folders.absolute ? "\\" : "";
    for (size_t j = 0; j < folders.parts.size(); ++j) {
        if (mount && j >= files.size()) return nullptr;  // below a folder that is not there
        if (j > 0) prefix += '\\';
        prefix += folders.parts[j];
        const bool bare = folders.parts[j].find('.') == std::string::npos;
        PackPointer pack;
        if (mount) {
            if (bare && (files[j] & platform::kFileAsWritten) != 0) pack = MountRoot(prefix);
            if (!pack && (files[j] & platform::kFileWithSuffix) != 0) pack = MountRoot(prefix + extension);
        } else {
            if (bare && prefix.size() <= longest) pack = FindRegistered(prefix);
            if (!pack && prefix.size() + extension.size() <= longest) pack = FindRegistered(prefix + extension);
        }
        if (!pack) continue;
        if (const CFileInfo* entry = FindEntry(pack, folders.Join(j + 1))) return entry;
    }
    return nullptr;
}

bool CPackFile::OpenEntry(const CFileInfo& entry, const std::string& requested, KeptStream& kept) {
    const PackPointer pack = FindRegistered(entry.path);  // the pack itself or the patch that supplied it
    bool failed = !pack;
    if (!failed && kept.stream != nullptr && kept.path == entry.path) {
        AdoptStream(kept.stream);
        kept.stream = nullptr;
    } else if (!failed) {
        failed = CFile::Open(entry.path);
    }
    if (failed || CFile::Seek(entry.offset, SEEK_SET) != 0) {
        Reset();
        return true;
    }
    SetName(requested);
    m_entry = entry;
    m_pack = pack;
    return false;
}

uint64_t CPackFile::Read(void* buffer, uint64_t count) {
    const int32_t position = CPackFile::Tell();
    if (position < 0) return 0;
    count = std::min<uint64_t>(count, static_cast<uint64_t>(m_entry.size - position));
    const uint64_t read = CFile::Read(buffer, count);
    if (m_pack && m_pack->scrambled && m_rawMode == 0) Unscramble(buffer, read, position, m_pack->digest);
    return read;
}

int32_t CPackFile::Seek(int32_t offset, int32_t origin) {
    if (GetStream() == nullptr) return -1;
    const int64_t start = m_entry.offset, end = start + m_entry.size;
    int64_t target = 0;
    switch (origin) {
    case SEEK_SET: target = start + offset; break;
    case SEEK_END: target = end + offset; break;
    case SEEK_CUR: {
        const int32_t position = CFile::Tell();
        target = int64_t{position} + offset;
        // Decoders trust a 0 here, so a move that would leave the entry is
        // reported as the failure it is rather than as a success that did not move.
        if (position < 0 || target < start || target > end) return -1;
        break;
    }
    default: return -1;
    }
    if (target < 0 || target > INT32_MAX) return -1;
    return CFile::Seek(static_cast<int32_t>(target), SEEK_SET);
}

int32_t CPackFile::Tell() {
    const int32_t position = CFile::Tell();
    if (position < 0) return -1;
    const int64_t inEntry = int64_t{position} - m_entry.offset;
    return inEntry >= 0 && inEntry <= m_entry.size ? static_cast<int32_t>(inEntry) : -1;
}

int32_t CPackFile::GetSize() { return m_entry.size; }

int32_t CPackFile::Close() {
    m_entry = CFileInfo();
    return CFile::Close();
}

std::string CPackFile::GetPackName() const { return m_entry.path; }

bool CPackFile::ListEntries(const std::string& packName, std::vector<std::string>& names) {
    const Lock lock(g_packMutex);  // the loader thread mounts too
    const PackPointer pack = MountRoot(packName);
    if (!pack) return true;
    names.clear();
    names.reserve(pack->entries.size());
    for (const auto& entry : pack->entries) names.push_back(entry.first);
    return false;
}

void CPackFile::SetRawMode(int32_t rawMode) { m_rawMode = rawMode; }

CPackFile::PackPointer CPackFile::Mount(const std::string& name, bool isPatch) {
    const Lock lock(g_packMutex);
    if (PackPointer registered = FindRegistered(name)) return registered;
    if (g_refusedPacks.count(name) != 0) return nullptr;  // said once already
    // The directory is read through a file of its own, so that mounting
    // leaves whatever this object has open alone.
    CFile file;
    file.SetCharset(GetCharset());
    if (file.Open(name)) return nullptr;
    auto pack = std::make_shared<CPackFileInfo>();
    pack->path = name;
    std::string beyond;
    if (ReadPackDirectory(file, *pack, EntriesLeft(), beyond)) {
        if (!beyond.empty()) Refuse(name, beyond);
        return nullptr;
    }
    file.Close();
    // Registered before its patches (under the lock, so no reader sees it
    // yet): its entries, theirs merged in too, count when they are read.
    g_packRegistry[name] = pack;
    if (isPatch) return pack;
    // Every number is tried; later patches win over earlier ones and the pack.
    for (int i = 0; i < kPatchCount; ++i) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%03d", i);
        if (const PackPointer patch = Mount(name + suffix, true))
            for (const auto& [entryName, entry] : patch->entries) pack->entries[entryName] = entry;
    }
    return pack;
}

CPackFile::PackPointer CPackFile::MountRoot(const std::string& name) { return Mount(name, false); }

// --- CVelmoraPackFile ---

CVelmoraPackFile::~CVelmoraPackFile() = default;

std::unique_ptr<CFile> CVelmoraPackFile::Clone(bool copyState) const {
    return FinishClone(std::make_unique<CVelmoraPackFile>(), copyState);
}

bool CVelmoraPackFile::Open(const std::string& name) {
    if (name.empty() || name[0] != ':') return CPackFile::Open(name);
    // ":key/rest" or ":key\rest" opens the key's folder followed by "/rest".
    const char* separator = FindSeparator(name.c_str() + 1, GetCharset());
    const std::string key(name.c_str() + 1, separator);
    std::string folder;
    {
        const Lock lock(g_packMutex);  // the loader thread opens files too
        const auto found = g_magicPaths.find(key);
        if (!key.empty() && found != g_magicPaths.end()) folder = found->second;
    }
    if (folder.empty()) {
        Reset();
        return true;
    }
    return CPackFile::Open(folder + separator);
}

// --- process-wide state ---

CFileSearch::CFileSearch() : m_search(g_folderPackExtension) {}

void ClearPackCache() {
    const Lock lock(g_packMutex);
    g_packRegistry.clear();
    g_packMisses.clear();
    g_refusedPacks.clear();
}

std::vector<PackRefusal> TakePackRefusals() {
    const Lock lock(g_packMutex);
    std::vector<PackRefusal> taken;
    taken.swap(g_packRefusals);
    return taken;
}

void SetMagicPath(const std::string& key, const std::string& folder) {
    const Lock lock(g_packMutex);
    if (folder.empty())
        g_magicPaths.erase(key);
    else
        g_magicPaths[key] = folder;
}

}  // namespace velmora
