// A view of a shared byte buffer.
#include "resources/memory.h"

#include <cassert>
#include <utility>

namespace velmora {

// Shares ownership of the buffer with other views.
CMemory::CMemory(std::shared_ptr<uint8_t[]> buffer, uint32_t offset, uint32_t length)
    : m_buffer(std::move(buffer)), m_offset(offset), m_length(length) {}

// The trailing () zero-fills the array; the offset stays 0.
CMemory::CMemory(uint32_t size) : m_buffer(new uint8_t[size]()), m_length(size) {}

CMemory::~CMemory() = default;

void CMemory::SetLength(uint32_t length) {
    assert(length <= m_length);
    // With asserts off, a larger length is ignored, so the view never grows.
    if (length < m_length) m_length = length;
}

}  // namespace velmora
