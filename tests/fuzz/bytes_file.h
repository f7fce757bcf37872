// A read-only file over a fuzzer's bytes, for the readers that take a CFile
// (CBytesFile) or a game data file (TBytesFile<CPackFile>).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "resources/file.h"

namespace velmora {

// Base must declare Read, Seek, Tell and GetSize as virtual; the bytes are only pointed to, so the
// caller keeps them alive as long as the file.
template <typename Base>
class TBytesFile : public Base {
public:
    TBytesFile(const uint8_t* data, size_t size) : m_data(data), m_size(static_cast<int32_t>(size)) {}
    uint64_t Read(void* buffer, uint64_t count) override {
        // Read gives at most what is left: with size 10 and position 8, a count of 5 reads 2; at
        // the end it returns 0 and copies nothing.
        const uint64_t left = static_cast<uint64_t>(m_size - m_position);
        if (count > left) count = left;
        if (count != 0) std::memcpy(buffer, m_data + m_position, count);
        m_position += static_cast<int32_t>(count);
        return count;
    }
    int32_t Seek(int32_t offset, int32_t origin) override {
        // Any origin other than SEEK_SET or SEEK_CUR counts from the end.
        const int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? m_position : m_size;
        const int64_t target = base + offset;
        // A target before 0 or past the size fails with -1 and leaves the position as it was; the
        // size itself is a valid target.
        if (target < 0 || target > m_size) return -1;
        m_position = static_cast<int32_t>(target);
        return 0;
    }
    int32_t Tell() override { return m_position; }
    int32_t GetSize() override { return m_size; }

private:
    const uint8_t* m_data;
    int32_t m_size;
    int32_t m_position = 0;
};

using CBytesFile = TBytesFile<CFile>;

}  // namespace velmora
