// Chunked byte stream: cheap one-byte appends, one copy when flattened.
#include "resources/binary_stream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace velmora {

// The minimum chunk size only sets a floor for new chunks; no chunk is made until the first Write.
CBinaryStream::CBinaryStream(uint32_t minimumChunkSize) : m_minimumChunkSize(minimumChunkSize) {}

CBinaryStream::~CBinaryStream() = default;

void CBinaryStream::Write(const void* bytes, size_t n) {
    // The check runs before anything is copied, so a throw leaves the stream as it was; m_position
    // counts every byte written, so it bounds the whole stream.
    if (n > UINT32_MAX - m_position) throw std::length_error("CBinaryStream too long");
    auto input = static_cast<const uint8_t*>(bytes);
    if (n > m_free) {
        // When the last chunk cannot take all n bytes, it is filled to the brim first; bytes
        // already written stay where they are, and the rest goes into a new chunk.
        if (m_free > 0) {
            std::memcpy(m_chunks.back()->GetData() + m_used, input, m_free);
            input += m_free;
            n -= m_free;
            m_position += m_free;
            m_used += m_free;
        }
        // Chunks double as the stream grows, unless one write is larger.
        const uint64_t size = std::max<uint64_t>({2ull * m_used, n, m_minimumChunkSize});
        // For example, with the default 1024, a full first chunk leaves m_used 1024, so the next
        // chunk is 2048 bytes; a single 5000-byte remainder gets a chunk of 5000.
        m_chunks.push_back(std::make_shared<CMemory>(static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX))));
        m_used = 0;
        m_free = m_chunks.back()->GetLength();
    }
    // n is still above zero after a spill, so this returns only for a zero-byte call.
    if (n == 0) return;
    std::memcpy(m_chunks.back()->GetData() + m_used, input, n);
    m_position += static_cast<uint32_t>(n);
    m_used += static_cast<uint32_t>(n);
    m_free -= static_cast<uint32_t>(n);
}

std::shared_ptr<CMemory> CBinaryStream::Flatten() {
    if (m_chunks.empty()) return nullptr;
    if (m_free > 0) {
        // Trimming the last chunk to its filled bytes makes the sum below count only written
        // bytes; m_free 0 makes the next Write open a new chunk.
        m_chunks.back()->SetLength(m_used);
        m_free = 0;
    }
    uint32_t total = 0;  // at most the position, so it cannot wrap
    for (const auto& chunk : m_chunks) total += chunk->GetLength();
    if (total == 0) return nullptr;
    auto block = std::make_shared<CMemory>(total);
    uint8_t* out = block->GetData();
    for (const auto& chunk : m_chunks) {
        std::memcpy(out, chunk->GetData(), chunk->GetLength());
        out += chunk->GetLength();
    }
    // The block is kept so that it can be read back through Read after SetPosition(0).
    m_block = block;
    return block;
}

void CBinaryStream::Attach(std::shared_ptr<CMemory> block) {
    Reset();
    m_block = std::move(block);
}

void CBinaryStream::Reset() {
    m_chunks.clear();
    m_block.reset();
    m_position = 0;
    m_used = 0;
    m_free = 0;
}

bool CBinaryStream::Read(void* bytes, uint32_t n) {
    // Nothing is copied on a shortfall, so the caller's buffer and the position stay as they were.
    if (n > GetRemaining()) return true;
    if (n > 0) std::memcpy(bytes, m_block->GetData() + m_position, n);
    m_position += n;
    return false;
}

uint32_t CBinaryStream::GetRemaining() const {
    const uint32_t length = m_block ? m_block->GetLength() : 0;
    // SetPosition may move the position past the end; comparing first keeps the subtraction from
    // wrapping.
    return m_position < length ? length - m_position : 0;
}

}  // namespace velmora
