// Game data files: a name opens as a loose file in the current folder when
// one exists, else as an entry of the mounted packs (the root pack with its
// patch packs ".000" to ".999", and folder packs named like a leading folder
// of the path, with ".pfs" or, when the folder's name has no '.', without). Reads, seeks and tells stay within the entry and undo the
// pack's scrambling on the fly.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "resources/file.h"
#include "resources/serializable.h"

namespace velmora {

class CPackFile : public CFile {
public:
    // One directory entry.
    struct CFileInfo : ISerializable {
        std::string path;     // the pack file holding the bytes (its mount name); empty for a loose file
        int32_t offset = 0;   // of the first byte in that file
        int32_t size = 0;     // in bytes
        // The path string, then offset and size as 32-bit fields, all with field id 0.
        void Serialize(CSerializer& serializer) const override;
        void Deserialize(CSerializer& serializer) override;
    };

    // A mounted pack; never changed after its mount returns, so it may be
    // shared by readers on several threads.
    struct CPackFileInfo {
        std::string path;                                  // the name it was mounted by
        std::unordered_map<std::string, CFileInfo> entries; // exact, case-sensitive names
        bool scrambled = false;                            // entry bytes XOR-ed with the digest
        std::array<uint8_t, 20> digest{};                  // SHA-1 of the clear directory
    };
    using PackPointer = std::shared_ptr<const CPackFileInfo>;

    CPackFile() = default;
    CPackFile(const CPackFile&) = delete;  // Clone gives the copy a stream of its own
    CPackFile& operator=(const CPackFile&) = delete;
    ~CPackFile() override;

    // A new closed CPackFile; with copyState it has this one's charset, name,
    // entry, pack and raw mode and a stream of its own at the same position.
    std::unique_ptr<CFile> Clone(bool copyState) const override;
    // '/' becomes '\'; the loose file first (unless packs only), then the
    // root pack, registered folder packs, then folder packs mounted now. True
    // on failure, at once for a name longer than CFile::Open takes.
    [[nodiscard]] bool Open(const std::string& name) override;
    // Opens that follow read the packs alone, never a loose file.
    void SetPacksOnly(bool packsOnly) { m_packsOnly = packsOnly; }
    uint64_t Read(void* buffer, uint64_t count) override;  // within the entry
    // Origin 0 and 2 count from the entry's start and end. A relative move
    // that would leave the entry moves nothing and fails. 0, or -1 on failure.
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override;     // within the entry; -1 when closed or outside it
    int32_t GetSize() override;  // the entry's size (0 when closed)
    int32_t Close() override;
    // The mount name of the pack holding the open entry; empty for a loose file.
    virtual std::string GetPackName() const;
    // The names of all entries of a pack (patches included), mounting it if
    // needed; true when it cannot be mounted (list then untouched).
    [[nodiscard]] virtual bool ListEntries(const std::string& packName, std::vector<std::string>& names);
    virtual void SetRawMode(int32_t rawMode);  // non-zero: Read returns the stored, scrambled bytes
    // Mounts a pack once per name and registers it; a pack mounted without
    // isPatch takes its patch packs' entries over its own. Empty on failure.
    // A pack whose directory goes beyond a bound (pack_directory.h, and
    // kMaxMountedPackEntries) is refused once, with a line for
    // TakePackRefusals, and not read again.
    virtual PackPointer Mount(const std::string& name, bool isPatch);
    virtual PackPointer MountRoot(const std::string& name);  // Mount(name, false)

protected:
    // Leaves the object closed with no entry and no pack.
    void Reset();
    // Clone's work, into a copy made by the derived class.
    std::unique_ptr<CFile> FinishClone(std::unique_ptr<CPackFile> copy, bool copyState) const;

private:
    // The stream of the pack that held the entry open before, kept through
    // the next Open so that reading entry after entry of one pack does not
    // reopen it; closed at the end of that Open unless the new entry uses it.
    struct KeptStream {
        KeptStream() = default;
        KeptStream(const KeptStream&) = delete;
        KeptStream& operator=(const KeptStream&) = delete;
        ~KeptStream();
        std::string path;
        std::FILE* stream = nullptr;
    };

    // Opens entry of the pack named by its path, under the name requested,
    // on the kept stream when that is the same pack file.
    [[nodiscard]] bool OpenEntry(const CFileInfo& entry, const std::string& requested, KeptStream& kept);
    // The entry of path in the folder pack of one of its leading folders, or
    // null; with mount, packs not yet registered are mounted where the host
    // has a file of their name. The folders are path's parts without "", "."
    // and a ".." with the folder it undoes. Under g_packMutex.
    const CFileInfo* FindInFolderPacks(const std::string& path, bool mount);

    CFileInfo m_entry;
    PackPointer m_pack;  // the pack physically holding the entry; empty for a loose file
    int32_t m_rawMode = 0;
    bool m_packsOnly = false;
};

// Adds magic paths: ":key/rest" opens the folder mapped to key, then "/rest".
class CVelmoraPackFile : public CPackFile {
public:
    CVelmoraPackFile() = default;
    ~CVelmoraPackFile() override;
    std::unique_ptr<CFile> Clone(bool copyState) const override;
    [[nodiscard]] bool Open(const std::string& name) override;
};

// Held on a thread while it opens several names in turn (a picture's
// extensions, a script's name and then with ".iet", a name and then the look
// for why it did not load): the folders of the names are walked once for all
// of them, for the loose files and the folder packs alike. Nothing but
// lookups and reads may run while one lives: what other programs change
// meanwhile is seen by the next search (platform::CNameSearch).
class CFileSearch {
public:
    CFileSearch();

private:
    platform::CNameSearch m_search;
};

// Mounted packs by mount name, guarded by g_packMutex.
extern std::unordered_map<std::string, CPackFile::PackPointer> g_packRegistry;

// The entries that the packs mounted at once hold in all, patches merged into
// their packs counted again: some 190 bytes of memory each.
constexpr uint32_t kMaxMountedPackEntries = 1u << 20;

// A pack refused at its mount, and why (English, "its directory holds …").
struct PackRefusal {
    std::string name;
    std::string why;
};
// The refusals since the last call, oldest first, for the engine's log.
std::vector<PackRefusal> TakePackRefusals();

// Empties the pack registry, the miss set and the refused packs (the
// "clear_cache" command).
// Files already open keep their packs.
void ClearPackCache();
// Maps a magic-path key to a folder, or erases the key when folder is empty
// (Lua's "setMagicPath").
void SetMagicPath(const std::string& key, const std::string& folder);

}  // namespace velmora
