// Compact storage of a script file's blocks: records in chunks, names and keys by number.
#include "script/script_blocks.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velmora {

namespace {

// Reserve gives a record of more than half this its own chunk, and chunk sizes stop doubling here.
constexpr size_t kLargestChunkSize = 1u << 20;  // from here on chunks come straight from the system
constexpr int32_t kNoTarget = -1;               // the parser's targets are block counts, never negative

// Seven bits per byte, lowest first, the high bit marking that more follow: 300 is written as 0xAC
// 0x02. The caller must have room, up to 5 bytes for 32 bits and 10 for 64.
uint8_t* WriteVarint(uint8_t* out, uint64_t value) {
    while (value >= 0x80) {
        *out++ = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<uint8_t>(value);
    return out;
}

// Leaves p just past the varint's last byte, on the next field.
uint64_t ReadVarint(const uint8_t*& p) {
    uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t byte = *p++;
        value |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if (byte < 0x80) return value;
    }
}

// Lines are mostly small and positive, sometimes negative: -1 takes one byte, not five.
uint32_t Zigzag(int32_t value) { return static_cast<uint32_t>(value) << 1 ^ (value < 0 ? ~0u : 0u); }
// Zigzag maps 0, -1, 1, -2 to 0, 1, 2, 3; here 3 gives 1 ^ 0xFFFFFFFF, that is -2.
int32_t Unzigzag(uint64_t value) {
    const auto bits = static_cast<uint32_t>(value);
    return static_cast<int32_t>(bits >> 1 ^ (0u - (bits & 1)));
}

// The parts of a record up to its attributes.
struct Head {
    uint32_t name;
    uint8_t* slot;  // the target slot, or null
    int32_t line;
    const uint8_t* attributes;
};

// The head varint's low bit tells whether a four-byte slot follows it; attributes is left on the
// attribute count, which Get reads first.
Head ReadHead(uint8_t* record) {
    const uint8_t* p = record;
    const uint64_t head = ReadVarint(p);
    Head result{static_cast<uint32_t>(head >> 1), nullptr, 0, nullptr};
    if (head & 1) {
        result.slot = record + (p - record);
        p += sizeof(int32_t);
    }
    result.line = Unzigzag(ReadVarint(p));
    result.attributes = p;
    return result;
}

}  // namespace

// Each member takes its empty default in other, which stays usable like a new store; the name
// views still point at the same heap strings.
CScriptBlocks& CScriptBlocks::operator=(CScriptBlocks&& other) noexcept {
    if (this == &other) return *this;
    m_records = std::exchange(other.m_records, {});
    m_chunks = std::exchange(other.m_chunks, {});
    m_free = std::exchange(other.m_free, nullptr);
    m_freeSize = std::exchange(other.m_freeSize, 0);
    m_reservedOwnChunk = std::exchange(other.m_reservedOwnChunk, false);
    m_nextChunkSize = std::exchange(other.m_nextChunkSize, kFirstChunkSize);
    m_names = std::exchange(other.m_names, {});
    m_nameIds = std::exchange(other.m_nameIds, {});
    m_recentIds = std::exchange(other.m_recentIds, {});
    return *this;
}

uint32_t CScriptBlocks::Intern(std::string_view text) {
    // The first, middle and last bytes and the length, spread over the slots by a multiplication.
    const uint32_t key = text.empty() ? 0
                                      : static_cast<uint32_t>(static_cast<uint8_t>(text.front()) << 24 |
                                                              static_cast<uint8_t>(text[text.size() / 2]) << 16 |
                                                              static_cast<uint8_t>(text.back()) << 8 | (text.size() & 0xFF));
    // The top kRecentIdBits bits of the product pick a slot. A hit counts only after comparing the
    // text, so a collision just falls back to the map. On an empty table the zeroed slot fails the
    // size check.
    uint32_t& recent = m_recentIds[key * 2654435761u >> (32 - kRecentIdBits)];
    if (recent < m_names.size() && std::string_view(*m_names[recent]) == text) return recent;
    const auto found = m_nameIds.find(text);
    if (found != m_nameIds.end()) return recent = found->second;
    const auto id = static_cast<uint32_t>(m_names.size());
    m_names.push_back(std::make_unique<const std::string>(text));
    m_nameIds.emplace(*m_names.back(), id);
    return recent = id;
}

uint8_t* CScriptBlocks::Reserve(size_t size) {
    // Each Reserve sets this flag, so Commit must follow its own Reserve before the next one.
    m_reservedOwnChunk = size > kLargestChunkSize / 2;  // a long value (Lua code, say)
    if (m_reservedOwnChunk) {
        m_chunks.emplace_back(new uint8_t[size]);  // not zeroed: every byte read was written
        return m_chunks.back().get();
    }
    // A record too big for the free end opens a new chunk and leaves that end unused; chunks go
    // 1024, 2048 and so on up to 1 MiB.
    if (size > m_freeSize) {
        const size_t chunkSize = std::max(m_nextChunkSize, size);
        m_chunks.emplace_back(new uint8_t[chunkSize]);
        m_free = m_chunks.back().get();
        m_freeSize = chunkSize;
        m_nextChunkSize = std::min(m_nextChunkSize * 2, kLargestChunkSize);
    }
    return m_free;
}

void CScriptBlocks::Commit(uint8_t* record, uint8_t* end) {
    if (m_reservedOwnChunk) return;
    // Only the bytes written are charged, not the reserved upper bound.
    m_freeSize -= static_cast<size_t>(end - record);
    m_free = end;
}

uint8_t* CScriptBlocks::WriteHead(uint8_t* out, std::string_view name, int32_t line, size_t attributes,
                                  bool targetSlot) {
    // Name number 5 with a slot is written as 11.
    out = WriteVarint(out, static_cast<uint64_t>(Intern(name)) << 1 | (targetSlot ? 1 : 0));
    if (targetSlot) {
        const int32_t none = kNoTarget;
        std::memcpy(out, &none, sizeof none);
        out += sizeof none;
    }
    out = WriteVarint(out, Zigzag(line));
    return WriteVarint(out, attributes);
}

uint8_t* CScriptBlocks::WriteAttribute(uint8_t* out, std::string_view key, std::string_view value) {
    out = WriteVarint(out, Intern(key));
    out = WriteVarint(out, value.size());
    // An empty view's data() may be null, which memcpy must not be given.
    if (!value.empty()) std::memcpy(out, value.data(), value.size());
    return out + value.size();
}

void CScriptBlocks::Set(size_t index, const CScriptBlock& block) {
    // The new record never has a target slot, so a later SetTarget on this index re-encodes the
    // block.
    m_records[index] = Encode(block.GetName(), block.GetLine(), block.GetAttributes(), false);
}

void CScriptBlocks::SetTarget(size_t index, int32_t target) {
    const Head head = ReadHead(m_records[index]);
    // kNoTarget in the slot means unset, so -1 cannot be written there and, like a block without a
    // slot, is stored as an attribute by re-encoding.
    if (head.slot && target != kNoTarget) {
        std::memcpy(head.slot, &target, sizeof target);
        return;
    }
    CScriptBlock block = Get(index);
    block.SetAttribute(kJumpIndex, std::to_string(target));
    Set(index, block);
}

CScriptBlock CScriptBlocks::Get(size_t index) const {
    const Head head = ReadHead(m_records[index]);
    CScriptBlock block(*m_names[head.name], head.line);
    CScriptBlock::Attributes& attributes = block.GetAttributes();
    const uint8_t* p = head.attributes;
    for (uint64_t count = ReadVarint(p); count > 0; --count) {
        const std::string& key = *m_names[ReadVarint(p)];
        const size_t length = ReadVarint(p);
        // Records hold keys in ascending order, so each key goes in at the map's end.
        attributes.emplace_hint(attributes.end(), key, std::string(reinterpret_cast<const char*>(p), length));
        p += length;
    }
    if (head.slot) {
        int32_t target;
        std::memcpy(&target, head.slot, sizeof target);
        // A set slot overrides any "\vindex" kept among the attributes.
        if (target != kNoTarget) attributes.insert_or_assign(kJumpIndex, std::to_string(target));
    }
    return block;
}

// Reads only the head, without building the attributes.
const std::string& CScriptBlocks::GetName(size_t index) const { return *m_names[ReadHead(m_records[index]).name]; }

int32_t CScriptBlocks::GetLine(size_t index) const { return ReadHead(m_records[index]).line; }

}  // namespace velmora
