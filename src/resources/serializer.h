// Tagged serializer: raw little-endian values in a CBinaryStream plus, at the
// end, an index of where each marked field begins, grouped in nested scopes,
// so that a reader finds fields by id and keeps its defaults for missing ones.
//
// Tagged layout: the values; the index (uint32 scope count, then per scope in
// the order the scopes were closed, root last: uint32 position, uint32 field
// count, (uint32 id, uint32 offset) pairs); the uint32 offset of the index.
// Legacy layout (read only): each scope starts with its field table (uint32 n
// and n pairs); a nested scope is preceded by its uint32 length L and ends L
// bytes after it, its offsets counted from the byte after L.
// Untagged mode: no field is marked or sought and no scope is opened; values
// simply follow one another.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "resources/binary_stream.h"
#include "resources/globals.h"
#include "resources/memory.h"
#include "resources/serializable.h"
#include "resources/serializer_extension.h"

namespace velmora {

class CSerializer {
public:
    enum : int32_t { kTagged = 0, kLegacy = 1 };  // reading modes; writing is always tagged
    using StringMap = std::unordered_map<std::string, std::string>;
    using IntSetMap = std::map<int32_t, std::set<int32_t>>;

    // A writer with its root scope open at position 0; the stream starts with
    // chunks of bufferHint bytes.
    explicit CSerializer(uint32_t bufferHint = CBinaryStream::kDefaultChunkSize);
    static std::shared_ptr<CSerializer> Create(uint32_t bufferHint);

    int32_t GetMode() const { return m_mode; }
    bool IsUntagged() const { return m_untagged; }
    void SetUntagged(bool untagged) { m_untagged = untagged; }
    bool IsReading() const { return m_reading; }  // since Begin, until Reset
    const std::shared_ptr<CBinaryStream>& GetStream() const { return m_stream; }

    // Writing. A nonzero id marks the value that follows in the current scope;
    // openScope also opens a nested scope there, closed by EndRecord.
    void MarkField(uint32_t id, bool openScope);
    void EndRecord();
    void WriteByte(uint8_t value, uint32_t id = 0);
    void WriteBool(bool value, uint32_t id = 0);  // one byte, 0 or 1
    void WriteInt32(int32_t value, uint32_t id = 0);
    void WriteUInt32(uint32_t value, uint32_t id = 0);
    void WriteFloat(float value, uint32_t id = 0);
    void WriteString(const std::string& value, uint32_t id = 0);  // uint32 length, the bytes
    bool HasOpenScope() const { return !m_openScopes.empty(); }
    void WriteIndex();  // the index of the closed scopes; the caller appends its offset
    // Closes the root scope and appends the index and its offset; does nothing
    // once no scope is open. Then GetStream()->Flatten() gives the data.
    void Finish();
    // Empties the stream and the scopes and opens a new root scope for the
    // next use; the mode and the untagged flag stay.
    void Reset();

    // Reading. Nothing here fails: a field that is absent, or whose bytes run
    // past the end of the data, leaves its target unchanged.
    void Begin(std::shared_ptr<CMemory> data, bool legacy);
    void Attach(std::shared_ptr<CMemory> data) { Begin(std::move(data), false); }
    // Back to where Begin left the reader, without reading the index again.
    void Rewind();
    // The tagged index named more scopes than the bytes before it can begin
    // (each scope begins at a position of its own), so it was not taken:
    // every field reads as absent.
    bool HasDamagedIndex() const { return m_indexDamaged; }
    // True when the field is absent: id is not in the current scope, or a scope
    // to enter is not there. Otherwise moves to the field and, with enterScope,
    // enters its scope (leave it with LeaveScope). Id 0 is always present.
    // A named scope is the one that begins where its field does; an unnamed
    // one the first that begins at or after the read position. Which scope a
    // read finds depends on nothing read before it.
    [[nodiscard]] bool SeekField(uint32_t id, bool enterScope);
    // Back to the enclosing scope, just past the furthest byte read in this
    // one, and past its first byte (in the legacy layout, at its end).
    void LeaveScope();
    void ReadByte(uint8_t& value, uint32_t id = 0);
    void ReadBool(bool& value, uint32_t id = 0);
    void ReadInt32(int32_t& value, uint32_t id = 0);
    void ReadUInt32(uint32_t& value, uint32_t id = 0);
    void ReadFloat(float& value, uint32_t id = 0);
    // A present string whose length cannot be read, or whose bytes run past
    // the end of the data, becomes empty.
    void ReadString(std::string& value, uint32_t id = 0);
    // count, cut down to the items of at least itemBytes each that the data
    // after the read position can still hold: a crafted count must not drive
    // a loop or an allocation.
    uint32_t ClampCount(uint32_t count, uint32_t itemBytes) const;

    // Containers, written or read by the direction of the serializer. Reading
    // replaces the container only when its field is present.
    // uint32 count, then key and value strings; of two equal keys the first wins.
    void SerializeStringMap(StringMap& map, uint32_t id);
    // uint32 count, then per entry int32 key, uint32 set size and the values ascending.
    void SerializeIntSetMap(const IntSetMap& map, uint32_t id);
    void ReadIntSetEntry(int32_t& key, std::set<int32_t>& values);  // one entry of that form
    // One object in its own scope.
    void SerializeBlock(ISerializable& object, uint32_t id);
    // uint32 count, then each block (an ISerializable) in its own scope.
    template <typename TBlock>
    void SerializeBlockDeque(std::deque<TBlock>& blocks, uint32_t id) { SerializeBlockList(blocks, id); }
    // The same form for any list of blocks (a deque or a vector).
    template <typename TList>
    void SerializeBlockList(TList& blocks, uint32_t id);
    // uint32 count, then each element in its own scope, written and read by
    // the first extension of g_serializerExtensions that takes a pointer to
    // it; each element read starts as a copy of initial.
    template <typename T>
    void SerializeExtensionList(std::vector<T>& list, uint32_t id, const T& initial);

private:
    // Writing: a scope and the fields marked in it.
    struct ScopeRecord {
        uint32_t position = 0;  // where it was opened
        std::unordered_map<uint32_t, uint32_t> fields;  // id -> offset of the field's first byte
    };
    // Reading: a scope of the index, its fields a slice of m_fields ordered by
    // id. Eight bytes of the index make at most sixteen here: a crafted count
    // costs memory only in proportion to the bytes that hold it.
    struct ReadScope {
        uint32_t position = 0;  // where it begins; in the legacy layout where it ends
        uint32_t first = 0;     // its first field in m_fields
        uint32_t count = 0;
        uint32_t furthest = 0;  // entered: the furthest byte read inside it
    };
    struct Field {
        uint32_t id;
        uint32_t offset;
    };

    void OpenRoot();
    void CloseScope();
    void WriteRaw(uint32_t value);
    // The field's uint32; true when it is absent or its bytes are not all there.
    [[nodiscard]] bool ReadWord(uint32_t& value, uint32_t id);
    // count bytes from the read position; true when they are not all there.
    [[nodiscard]] bool ReadBytes(void* bytes, uint32_t count);
    void ReadIndex();
    [[nodiscard]] bool EnterLegacyScope();
    // Appends the field table at the read position (count pairs, as many as
    // the data holds) to m_fields, ordered by id, the first of an id kept.
    ReadScope ReadFieldTable(uint32_t position, uint32_t count, uint64_t base);
    // Reading a list: true when its next element has no scope left (stop);
    // then, after the element, true when it read nothing (the data is exhausted).
    [[nodiscard]] bool EnterListElement(uint32_t& start);
    [[nodiscard]] bool LeaveListElement(uint32_t start);
    // Reading a container: true when its field is absent, else its count.
    [[nodiscard]] bool SeekContainer(uint32_t id, uint32_t& count);
    // uint32 count, then each element in its own scope, written by writeOne
    // and read by readOne into a copy of initial.
    template <typename TList, typename TWrite, typename TRead>
    void SerializeScopedList(TList& list, uint32_t id, const typename TList::value_type& initial, TWrite writeOne,
                             TRead readOne);

    int32_t m_mode = kTagged;
    bool m_untagged = false;
    bool m_reading = false;
    std::shared_ptr<CBinaryStream> m_stream;
    // Writing.
    std::deque<ScopeRecord> m_openScopes;     // innermost last
    std::deque<ScopeRecord> m_pendingScopes;  // closed scopes
    uint32_t m_newestScopePosition = 0;       // two scopes at one position could not be told apart
    // Reading.
    std::vector<ReadScope> m_scopes;   // tagged: the index's scopes by position, the root first
    std::vector<Field> m_fields;       // tagged: every scope's fields; legacy: those of the entered scopes
    std::vector<ReadScope> m_entered;  // innermost last, the root first
    bool m_indexDamaged = false;
};

template <typename TList, typename TWrite, typename TRead>
void CSerializer::SerializeScopedList(TList& list, uint32_t id, const typename TList::value_type& initial,
                                      TWrite writeOne, TRead readOne) {
    if (!m_reading) {
        MarkField(id, false);
        WriteUInt32(static_cast<uint32_t>(list.size()));
        for (auto& element : list) {
            MarkField(0, true);
            writeOne(element);
            EndRecord();
        }
        return;
    }
    uint32_t count = 0;
    if (SeekContainer(id, count)) return;
    list.clear();
    for (uint32_t i = 0, start = 0; i < count && !EnterListElement(start); ++i) {
        typename TList::value_type element = initial;
        readOne(element);
        if (LeaveListElement(start)) break;
        list.push_back(std::move(element));
    }
}

template <typename TList>
void CSerializer::SerializeBlockList(TList& blocks, uint32_t id) {
    using TBlock = typename TList::value_type;
    SerializeScopedList(
        blocks, id, TBlock{}, [this](const TBlock& block) { block.Serialize(*this); },
        [this](TBlock& block) { block.Deserialize(*this); });
}

template <typename T>
void CSerializer::SerializeExtensionList(std::vector<T>& list, uint32_t id, const T& initial) {
    SerializeScopedList(
        list, id, initial,
        [this](T& element) {
            for (const auto& extension : g_serializerExtensions)
                if (extension->Write(*this, boost::any(&element))) break;
        },
        [this](T& element) {
            for (const auto& extension : g_serializerExtensions)
                if (extension->Read(*this, boost::any(&element))) break;
        });
}

}  // namespace velmora
