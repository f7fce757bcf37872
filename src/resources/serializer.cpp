// Tagged serializer: writing, the trailing index, and reading both layouts.
#include "resources/little_endian.h"
#include "resources/serializer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <stdexcept>

namespace velmora {

namespace {

// base + offset as a position within data of the given length; a sum past
// the end stays at the end, so 32-bit positions never wrap.
uint32_t ClampPosition(uint64_t base, uint32_t offset, uint32_t length) {
    return static_cast<uint32_t>(std::min<uint64_t>(base + offset, length));
}

}  // namespace

CSerializer::CSerializer(uint32_t bufferHint) : m_stream(std::make_shared<CBinaryStream>(bufferHint)) {
    OpenRoot();
}

std::shared_ptr<CSerializer> CSerializer::Create(uint32_t bufferHint) {
    return std::make_shared<CSerializer>(bufferHint);
}

void CSerializer::OpenRoot() {
    m_openScopes.push_back(ScopeRecord{});
    m_newestScopePosition = 0;
}

// --- writing ---

void CSerializer::MarkField(uint32_t id, bool openScope) {
    assert(!m_reading);
    if (m_untagged || m_openScopes.empty()) return;
    const uint32_t position = m_stream->GetPosition();
    if (id != 0) m_openScopes.back().fields[id] = position;
    if (!openScope) return;
    // Scopes are matched to index records by position, so a scope opened
    // where another one begins could never be found by a reader.
    assert(position != m_newestScopePosition && "a scope opened where another scope begins");
    m_openScopes.push_back(ScopeRecord{position, {}});
    m_newestScopePosition = position;
}

void CSerializer::EndRecord() {
    if (!m_untagged) CloseScope();
}

void CSerializer::CloseScope() {
    assert(!m_openScopes.empty());
    if (m_openScopes.empty()) return;
    m_pendingScopes.push_back(std::move(m_openScopes.back()));
    m_openScopes.pop_back();
}

void CSerializer::WriteRaw(uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    m_stream->Write(bytes, sizeof bytes);
}

void CSerializer::WriteByte(uint8_t value, uint32_t id) {
    MarkField(id, false);
    m_stream->Write(&value, 1);
}

void CSerializer::WriteBool(bool value, uint32_t id) {
    WriteByte(value ? 1 : 0, id);
}

void CSerializer::WriteInt32(int32_t value, uint32_t id) {
    WriteUInt32(static_cast<uint32_t>(value), id);
}

void CSerializer::WriteUInt32(uint32_t value, uint32_t id) {
    MarkField(id, false);
    WriteRaw(value);
}

void CSerializer::WriteFloat(float value, uint32_t id) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    WriteUInt32(bits, id);
}

void CSerializer::WriteString(const std::string& value, uint32_t id) {
    if (value.size() > UINT32_MAX) throw std::length_error("CSerializer string too long");
    MarkField(id, false);
    WriteRaw(static_cast<uint32_t>(value.size()));
    m_stream->Write(value.data(), value.size());
}

void CSerializer::WriteIndex() {
    WriteRaw(static_cast<uint32_t>(m_pendingScopes.size()));
    for (const ScopeRecord& scope : m_pendingScopes) {
        // Fields in the order they were written, so equal objects give equal bytes.
        std::vector<std::pair<uint32_t, uint32_t>> fields;  // offset, id
        fields.reserve(scope.fields.size());
        for (const auto& [id, offset] : scope.fields) fields.emplace_back(offset, id);
        std::sort(fields.begin(), fields.end());
        WriteRaw(scope.position);
        WriteRaw(static_cast<uint32_t>(fields.size()));
        for (const auto& [offset, id] : fields) {
            WriteRaw(id);
            WriteRaw(offset);
        }
    }
}

void CSerializer::Finish() {
    if (m_openScopes.empty()) return;
    assert(m_openScopes.size() == 1 && "every scope but the root must be closed before Finish");
    const uint32_t indexOffset = m_stream->GetPosition();
    CloseScope();
    WriteIndex();
    WriteRaw(indexOffset);
}

void CSerializer::Reset() {
    m_stream->Reset();
    m_openScopes.clear();
    m_pendingScopes.clear();
    m_scopes.clear();
    m_fields.clear();
    m_entered.clear();
    m_reading = false;
    m_indexDamaged = false;
    OpenRoot();
}

// --- reading ---

void CSerializer::Begin(std::shared_ptr<CMemory> data, bool legacy) {
    m_mode = legacy ? kLegacy : kTagged;
    m_reading = true;
    m_stream->Attach(std::move(data));
    m_openScopes.clear();
    m_pendingScopes.clear();
    m_scopes.clear();
    m_fields.clear();
    m_indexDamaged = false;
    if (!legacy) ReadIndex();
    Rewind();
}

void CSerializer::Rewind() {
    m_entered.clear();
    m_stream->SetPosition(0);
    if (m_mode == kLegacy) {
        // The root's table stands at offset 0, reading goes on after it, and
        // the root ends where the data ends.
        m_fields.clear();
        const uint32_t end = m_stream->GetRemaining();
        uint32_t count = 0;
        m_entered.push_back(ReadWord(count, 0) ? ReadScope{end, 0, 0} : ReadFieldTable(end, count, 0));
        return;
    }
    // Without a usable index every field is absent.
    m_entered.push_back(m_scopes.empty() ? ReadScope{} : m_scopes.front());
}

void CSerializer::ReadIndex() {
    const uint32_t length = m_stream->GetRemaining();
    uint32_t indexOffset = 0, count = 0;
    if (length < 4) return;
    m_stream->SetPosition(length - 4);
    if (ReadWord(indexOffset, 0)) return;
    m_stream->SetPosition(indexOffset);  // an offset past the data reads as no index
    if (ReadWord(count, 0)) return;
    const uint32_t tableStart = m_stream->GetPosition();
    // First the counts: how many scope records and fields the bytes really
    // hold, so that nothing is made before they are known.
    uint64_t scopes = 0, fields = 0;
    for (count = ClampCount(count, 8); count > 0; --count) {
        uint32_t position = 0, fieldCount = 0;
        if (ReadWord(position, 0) || ReadWord(fieldCount, 0)) break;
        fieldCount = ClampCount(fieldCount, 8);
        m_stream->SetPosition(m_stream->GetPosition() + fieldCount * 8);
        ++scopes;
        fields += fieldCount;
    }
    // Every scope begins at a position of its own before the index (or at
    // it, when empty and last): more scopes are no index this writer made.
    if (scopes > uint64_t{indexOffset} + 1) {
        m_indexDamaged = true;
        return;
    }
    m_scopes.reserve(scopes);
    m_fields.reserve(fields);
    m_stream->SetPosition(tableStart);
    for (; scopes > 0; --scopes) {
        uint32_t position = 0, fieldCount = 0;
        if (ReadWord(position, 0) || ReadWord(fieldCount, 0)) break;
        const ReadScope scope = ReadFieldTable(position, fieldCount, 0);
        if (position <= indexOffset) m_scopes.push_back(scope);  // no scope begins past the values
    }
    // Records are matched to scopes by ascending position; of two records at
    // one position the first is kept (its fields stay, unreachable).
    std::stable_sort(m_scopes.begin(), m_scopes.end(),
                     [](const ReadScope& a, const ReadScope& b) { return a.position < b.position; });
    m_scopes.erase(std::unique(m_scopes.begin(), m_scopes.end(),
                               [](const ReadScope& a, const ReadScope& b) { return a.position == b.position; }),
                   m_scopes.end());
}

CSerializer::ReadScope CSerializer::ReadFieldTable(uint32_t position, uint32_t count, uint64_t base) {
    const uint32_t length = m_stream->GetBlock() ? m_stream->GetBlock()->GetLength() : 0;
    ReadScope scope{position, static_cast<uint32_t>(m_fields.size()), 0};
    for (count = ClampCount(count, 8); count > 0; --count) {
        uint32_t id = 0, offset = 0;
        if (ReadWord(id, 0) || ReadWord(offset, 0)) break;
        if (id != 0) m_fields.push_back(Field{id, ClampPosition(base, offset, length)});
    }
    const auto begin = m_fields.begin() + scope.first;
    // By id for the look-up; of one id the first in the table wins.
    std::stable_sort(begin, m_fields.end(), [](const Field& a, const Field& b) { return a.id < b.id; });
    m_fields.erase(std::unique(begin, m_fields.end(), [](const Field& a, const Field& b) { return a.id == b.id; }),
                   m_fields.end());
    scope.count = static_cast<uint32_t>(m_fields.size() - scope.first);
    return scope;
}

bool CSerializer::SeekField(uint32_t id, bool enterScope) {
    if (m_untagged) return false;
    if (id != 0) {
        if (m_entered.empty()) return true;
        const ReadScope& scope = m_entered.back();
        const auto begin = m_fields.begin() + scope.first;
        const auto end = begin + scope.count;
        const auto found =
            std::lower_bound(begin, end, id, [](const Field& field, uint32_t key) { return field.id < key; });
        if (found == end || found->id != id) return true;
        m_stream->SetPosition(found->offset);
    }
    if (!enterScope) return false;
    if (m_mode == kLegacy) return EnterLegacyScope();
    // By position alone, so that a reader may pass over fields, and any two
    // readers of one field find the same scopes in it.
    const uint32_t position = m_stream->GetPosition();
    const auto next = std::lower_bound(m_scopes.begin(), m_scopes.end(), position,
                                       [](const ReadScope& scope, uint32_t at) { return scope.position < at; });
    // A scope lies after the one it is nested in: none is entered twice.
    if (next == m_scopes.end() || (id != 0 && next->position != position) ||
        (!m_entered.empty() && next->position <= m_entered.back().position))
        return true;
    m_entered.push_back(*next);
    m_entered.back().furthest = next->position;
    m_stream->SetPosition(next->position);
    return false;
}

bool CSerializer::EnterLegacyScope() {
    const uint32_t start = m_stream->GetPosition();
    uint32_t scopeLength = 0, fieldCount = 0;
    if (ReadWord(scopeLength, 0) || ReadWord(fieldCount, 0)) {
        m_stream->SetPosition(start);
        return true;
    }
    // Offsets and the end count from the byte after the length.
    const uint64_t base = uint64_t{start} + 4;
    m_entered.push_back(
        ReadFieldTable(ClampPosition(base, scopeLength, m_stream->GetBlock()->GetLength()), fieldCount, base));
    return false;
}

void CSerializer::LeaveScope() {
    if (m_untagged) return;
    assert(m_entered.size() > 1 && "LeaveScope without a scope entered");
    if (m_entered.size() <= 1) return;
    if (m_mode == kLegacy) {
        m_stream->SetPosition(m_entered.back().position);  // the scope's end
        m_fields.resize(m_entered.back().first);           // its table was the last one read
        m_entered.pop_back();
        return;
    }
    // What follows the scope lies past all that was read of it, whatever
    // order its fields were read in, and past its first byte at least, so
    // that the next unnamed scope is never this one again: a crafted count
    // of elements cannot enter one scope for ever. (Only a scope of which
    // nothing was read moves on by that byte; no writer of ours puts an
    // empty scope before bytes without a field.)
    const uint32_t furthest = std::max(m_entered.back().furthest, m_entered.back().position + 1);
    m_entered.pop_back();
    m_stream->SetPosition(furthest);
    m_entered.back().furthest = std::max(m_entered.back().furthest, furthest);
}

bool CSerializer::ReadBytes(void* bytes, uint32_t count) {
    if (m_stream->Read(bytes, count)) return true;
    if (!m_entered.empty())
        m_entered.back().furthest = std::max(m_entered.back().furthest, m_stream->GetPosition());
    return false;
}

bool CSerializer::ReadWord(uint32_t& value, uint32_t id) {
    uint8_t bytes[4];
    if (SeekField(id, false) || ReadBytes(bytes, 4)) return true;
    value = LoadUInt32(bytes);
    return false;
}

void CSerializer::ReadByte(uint8_t& value, uint32_t id) {
    uint8_t byte;
    if (!SeekField(id, false) && !ReadBytes(&byte, 1)) value = byte;
}

void CSerializer::ReadBool(bool& value, uint32_t id) {
    uint8_t byte = value ? 1 : 0;
    ReadByte(byte, id);
    value = byte != 0;
}

void CSerializer::ReadInt32(int32_t& value, uint32_t id) {
    uint32_t word;
    if (!ReadWord(word, id)) value = static_cast<int32_t>(word);
}

void CSerializer::ReadUInt32(uint32_t& value, uint32_t id) {
    uint32_t word;
    if (!ReadWord(word, id)) value = word;
}

void CSerializer::ReadFloat(float& value, uint32_t id) {
    uint32_t word;
    if (!ReadWord(word, id)) std::memcpy(&value, &word, sizeof value);
}

void CSerializer::ReadString(std::string& value, uint32_t id) {
    if (SeekField(id, false)) return;
    uint32_t length = 0;
    ReadUInt32(length);
    // A length running past the data gives the empty string, not a string of
    // that length: a crafted length must not make us allocate gigabytes.
    if (length == 0 || length > m_stream->GetRemaining()) {
        value.clear();
        return;
    }
    value.resize(length);
    if (ReadBytes(value.data(), length)) value.clear();
}

uint32_t CSerializer::ClampCount(uint32_t count, uint32_t itemBytes) const {
    return std::min(count, m_stream->GetRemaining() / std::max<uint32_t>(itemBytes, 1));
}

// --- containers ---

bool CSerializer::SeekContainer(uint32_t id, uint32_t& count) {
    if (SeekField(id, false)) return true;
    count = 0;
    ReadUInt32(count);
    return false;
}

bool CSerializer::EnterListElement(uint32_t& start) {
    start = m_stream->GetPosition();
    return SeekField(0, true);
}

bool CSerializer::LeaveListElement(uint32_t start) {
    LeaveScope();
    // Untagged elements follow one another, so one that reads nothing means
    // the data is used up; this bounds a crafted count by the bytes present.
    return m_untagged && m_stream->GetPosition() == start;
}

void CSerializer::SerializeStringMap(StringMap& map, uint32_t id) {
    if (!m_reading) {
        MarkField(id, false);
        WriteUInt32(static_cast<uint32_t>(map.size()));
        for (const auto& [key, value] : map) {
            WriteString(key);
            WriteString(value);
        }
        return;
    }
    uint32_t count = 0;
    if (SeekContainer(id, count)) return;
    map.clear();
    for (count = ClampCount(count, 8); count > 0; --count) {  // two string lengths at least
        std::string key, value;
        ReadString(key);
        ReadString(value);
        map.emplace(std::move(key), std::move(value));
    }
}

void CSerializer::SerializeIntSetMap(const IntSetMap& map, uint32_t id) {
    MarkField(id, false);
    WriteUInt32(static_cast<uint32_t>(map.size()));
    for (const auto& [key, values] : map) {
        WriteInt32(key);
        WriteUInt32(static_cast<uint32_t>(values.size()));
        for (int32_t value : values) WriteInt32(value);
    }
}

void CSerializer::ReadIntSetEntry(int32_t& key, std::set<int32_t>& values) {
    uint32_t count = 0;
    ReadInt32(key);
    ReadUInt32(count);
    values.clear();
    for (count = ClampCount(count, 4); count > 0; --count) {
        int32_t value = 0;
        ReadInt32(value);
        values.insert(value);
    }
}

void CSerializer::SerializeBlock(ISerializable& object, uint32_t id) {
    if (!m_reading) {
        MarkField(id, true);
        object.Serialize(*this);
        EndRecord();
    } else if (!SeekField(id, true)) {
        object.Deserialize(*this);
        LeaveScope();
    }
}

}  // namespace velmora
