// The blocks of one script file, kept compactly: each block is a short run of
// bytes in a few large chunks, and its name and attribute keys are numbers
// into one table of the file's distinct names. A script of millions of tags
// then takes about its own size, and loading it costs a few allocations per
// chunk instead of several per tag. Handlers get ordinary CScriptBlock copies.
// A file's blocks have no source file, so none is kept.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "resources/script_block.h"

namespace velmora {

// Names of the parser's internal jump; they start with 0x0B so the trace hides them.
inline constexpr char kJumpTag[] = "\vgoto";
inline constexpr char kJumpIndex[] = "\vindex";

class CScriptBlocks {
public:
    using Attributes = CScriptBlock::Attributes;

    CScriptBlocks() = default;
    CScriptBlocks(CScriptBlocks&& other) noexcept { *this = std::move(other); }
    CScriptBlocks& operator=(CScriptBlocks&& other) noexcept;  // leaves other empty
    CScriptBlocks(const CScriptBlocks&) = delete;  // a file's blocks are shared, never copied
    CScriptBlocks& operator=(const CScriptBlocks&) = delete;

    size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }

    // Appends a block. The attributes are pairs of texts in ascending
    // byte-wise key order, each key once (a map of either kind, or an array).
    // With a target slot, SetTarget later writes the block's "\vindex" in
    // place (for the parser's jumps and conditional blocks).
    template <typename Pairs>
    void Append(std::string_view name, int32_t line, const Pairs& attributes, bool targetSlot = false) {
        m_records.push_back(Encode(name, line, attributes, targetSlot));
    }
    void Append(std::string_view name, int32_t line) { Append(name, line, Attributes()); }
    void Append(const CScriptBlock& block) { Append(block.GetName(), block.GetLine(), block.GetAttributes()); }
    // Replaces the block at index (its old bytes stay unused in the chunk).
    void Set(size_t index, const CScriptBlock& block);
    // Gives the block at index the attribute "\vindex" = target in decimal,
    // replacing any earlier value.
    void SetTarget(size_t index, int32_t target);

    // The block at index as handlers see it (index < size()).
    CScriptBlock Get(size_t index) const;
    // Cheap reads of one field.
    const std::string& GetName(size_t index) const;
    int32_t GetLine(size_t index) const;

    // Reading like a vector of block pointers: blocks[i]->GetName(). The
    // holder carries a copy of the block, made when it is read.
    class Copy {
    public:
        explicit Copy(CScriptBlock block) : m_block(std::move(block)) {}
        const CScriptBlock* operator->() const { return &m_block; }
        CScriptBlock* operator->() { return &m_block; }
        const CScriptBlock& operator*() const& { return m_block; }
        CScriptBlock& operator*() & { return m_block; }
        CScriptBlock operator*() && { return std::move(m_block); }  // copying *blocks[i] makes no second copy

    private:
        CScriptBlock m_block;
    };
    class const_iterator {
    public:
        const_iterator(const CScriptBlocks* blocks, size_t index) : m_blocks(blocks), m_index(index) {}
        Copy operator*() const { return (*m_blocks)[m_index]; }
        const_iterator& operator++() {
            ++m_index;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const const_iterator& other) const { return m_index != other.m_index; }

    private:
        const CScriptBlocks* m_blocks;
        size_t m_index;
    };
    Copy operator[](size_t index) const { return Copy(Get(index)); }
    Copy back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    static constexpr size_t kFirstChunkSize = 1024;
    static constexpr size_t kMostHeadBytes = 5 + 4 + 5 + 10;  // name varint, target slot, line, count
    static constexpr size_t kMostAttributeBytes = 5 + 10;      // key varint, length varint

    // Number of a name or key in m_names, adding it when new.
    uint32_t Intern(std::string_view text);
    // Stores a record; targetSlot makes room for a later SetTarget. The record
    // is written straight into a chunk, in room for the most it can take.
    template <typename Pairs>
    uint8_t* Encode(std::string_view name, int32_t line, const Pairs& attributes, bool targetSlot) {
        size_t most = kMostHeadBytes;
        for (const auto& attribute : attributes) most += kMostAttributeBytes + std::string_view(attribute.second).size();
        uint8_t* const record = Reserve(most);
        uint8_t* end = WriteHead(record, name, line, std::size(attributes), targetSlot);
        for (const auto& [key, value] : attributes) end = WriteAttribute(end, key, value);
        Commit(record, end);
        return record;
    }
    // Room for at least size bytes: the free end of the newest chunk, a new
    // chunk, or for a long record a chunk of its own. Commit keeps what the
    // record used of it.
    uint8_t* Reserve(size_t size);
    void Commit(uint8_t* record, uint8_t* end);
    uint8_t* WriteHead(uint8_t* out, std::string_view name, int32_t line, size_t attributes, bool targetSlot);
    uint8_t* WriteAttribute(uint8_t* out, std::string_view key, std::string_view value);

    // Record: varint (name number * 2 + 1 with a target slot), the slot (int32,
    // kNoTarget until set), varint zigzag line, varint attribute count, and per
    // attribute in key order: varint key number, varint value length, value.
    std::vector<uint8_t*> m_records;  // block index -> its record in a chunk
    std::vector<std::unique_ptr<uint8_t[]>> m_chunks;
    uint8_t* m_free = nullptr;  // unused end of the newest chunk
    size_t m_freeSize = 0;
    bool m_reservedOwnChunk = false;  // the last Reserve made a chunk for one record
    size_t m_nextChunkSize = kFirstChunkSize;  // grows from small, so that a short file takes little
    // Each text on its own, so that the views below and GetName's references
    // stay valid; and a new store allocates nothing, so moves cannot fail.
    std::vector<std::unique_ptr<const std::string>> m_names;
    std::unordered_map<std::string_view, uint32_t> m_nameIds;
    static constexpr int kRecentIdBits = 8;
    std::array<uint32_t, 1 << kRecentIdBits> m_recentIds{};  // by a cheap hash: a tag's few names recur line after line
};

}  // namespace velmora
