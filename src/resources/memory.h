// A view of a shared byte buffer: the bytes are buffer + offset, length long.
#pragma once
#include <cstdint>
#include <memory>

namespace velmora {

class CMemory {
public:
    // A view of bytes that may be shared with other views; the caller makes
    // sure offset + length lies within the buffer.
    CMemory(std::shared_ptr<uint8_t[]> buffer, uint32_t offset, uint32_t length);
    explicit CMemory(uint32_t size);  // a new buffer of size bytes, zero-filled
    virtual ~CMemory();

    uint8_t* GetData() const { return m_buffer.get() + m_offset; }
    uint32_t GetLength() const { return m_length; }
    uint32_t GetOffset() const { return m_offset; }
    const std::shared_ptr<uint8_t[]>& GetBuffer() const { return m_buffer; }
    void SetLength(uint32_t length);  // only shrinks the view

private:
    std::shared_ptr<uint8_t[]> m_buffer;
    uint32_t m_offset = 0;
    uint32_t m_length = 0;
};

}  // namespace velmora
