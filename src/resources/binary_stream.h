// The byte sink and source under the serializer: written as a list of growing
// chunks that Flatten joins into one block, or read from one attached block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>

#include "resources/memory.h"

namespace velmora {

class CBinaryStream {
public:
    static constexpr uint32_t kDefaultChunkSize = 1024;

    explicit CBinaryStream(uint32_t minimumChunkSize = kDefaultChunkSize);
    virtual ~CBinaryStream();

    // Appends n bytes; bytes already written never move. Throws
    // std::length_error when the stream would pass 4 GiB (positions are 32-bit).
    void Write(const void* bytes, size_t n);
    // One block holding everything written, or empty when nothing was written.
    // The chunks stay: Flatten may be called again and writing may go on.
    std::shared_ptr<CMemory> Flatten();
    // Reset, then read from block starting at position 0.
    void Attach(std::shared_ptr<CMemory> block);
    void Reset();  // drops the chunks and the joined block

    // Copies n bytes of the joined block at the position and advances. True
    // when fewer than n bytes are left: nothing is read and the position stays.
    [[nodiscard]] bool Read(void* bytes, uint32_t n);
    uint32_t GetRemaining() const;  // bytes of the joined block after the position

    // While writing: bytes written so far; while reading: the read position,
    // which may be set anywhere (reads past the end then fail).
    uint32_t GetPosition() const { return m_position; }
    void SetPosition(uint32_t position) { m_position = position; }
    const std::shared_ptr<CMemory>& GetBlock() const { return m_block; }
    const std::list<std::shared_ptr<CMemory>>& GetChunks() const { return m_chunks; }

private:
    std::list<std::shared_ptr<CMemory>> m_chunks;
    std::shared_ptr<CMemory> m_block;  // the last Flatten's result or the attached block
    uint32_t m_minimumChunkSize;
    uint32_t m_position = 0;
    uint32_t m_used = 0;  // bytes filled in the last chunk
    uint32_t m_free = 0;  // bytes still free in the last chunk
};

}  // namespace velmora
