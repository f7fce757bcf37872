// The compiled script form, read with every length checked against the data.
#include "script/compiled_script.h"

#include <cstdint>
#include <cstring>

namespace velmora {

namespace {

// The reader walks the compiled form from byte 5. CReader keeps a position inside the buffer, and
// whenever a field would run past the end it returns 0 or an empty string and leaves the position
// where it was. ReadCompiledScript reads the entry count, then reads entries while at least four
// bytes remain. Each label stores the number of tags this call has appended so far. Each tag is
// appended with its line and attributes, and the bytes left cap its pair count.
enum : int32_t { kEntryTag = 0, kEntryLabel = 1 };
constexpr size_t kCountOffset = 5;       // after the magic and two bytes
constexpr size_t kLeastStringBytes = 5;  // a length and the terminating zero
// Each pair needs at least two minimal strings, 10 bytes in all, and the pair count below is
// capped by this.
constexpr size_t kLeastPairBytes = 2 * kLeastStringBytes;

class CReader {
public:
    CReader(const char* data, size_t size, size_t position) : m_data(data), m_size(size), m_position(position) {}

    size_t Remaining() const { return m_size - m_position; }

    int32_t ReadInt() {
        if (Remaining() < 4) return 0;
        uint32_t value = 0;
        // Little-endian, built from the highest byte down: bytes 01 02 00 00 give 0x0201, which is
        // 513.
        for (int32_t i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(m_data[m_position + i]);
        m_position += 4;
        return static_cast<int32_t>(value);
    }

    std::string ReadString() {
        if (Remaining() < 4) return {};
        const size_t start = m_position;
        const int64_t length = ReadInt();
        // 64-bit, so a length of INT32_MAX cannot wrap when the zero is added.
        if (length < 0 || length + 1 > static_cast<int64_t>(Remaining())) {
            // This rewinds over the length as well, so a rejected string consumes nothing and the
            // next read starts at the same bytes.
            m_position = start;
            return {};
        }
        const char* text = m_data + m_position;
        m_position += static_cast<size_t>(length) + 1;
        // The position skips all n bytes and the zero, but the text stops at its first zero:
        // length 3 with bytes "a", 0, "b" yields "a".
        return std::string(text, strnlen(text, static_cast<size_t>(length)));
    }

private:
    const char* m_data;
    size_t m_size;
    size_t m_position;
};

}  // namespace

bool IsCompiledScript(const char* data, size_t size) {
    return size >= 5 && std::memcmp(data, "KRX", 3) == 0 && data[4] == 0;
}

void ReadCompiledScript(const char* data, size_t size, CScriptBlocks& blocks,
                        std::unordered_map<std::string, int32_t>& labels) {
    // Data shorter than 5 bytes starts at its end, so Remaining is 0 and the count reads as 0.
    CReader reader(data, size, size < kCountOffset ? size : kCountOffset);
    const int32_t count = reader.ReadInt();
    int32_t tags = 0;
    // An entry needs at least 4 bytes for its kind, so a count larger than the data stops here.
    for (int32_t i = 0; i < count && reader.Remaining() >= 4; ++i) {
        const int32_t kind = reader.ReadInt();
        std::string text = reader.ReadString();
        if (kind == kEntryLabel) {
            // Assignment overwrites, so a repeated label keeps the last position.
            labels[std::move(text)] = tags;
        } else if (kind == kEntryTag) {
            const int32_t line = reader.ReadInt();
            CScriptBlock::Attributes attributes;
            int64_t pairs = reader.ReadInt();
            // With 25 bytes left, at most 2 pairs are read, whatever count was stored.
            if (pairs > static_cast<int64_t>(reader.Remaining() / kLeastPairBytes))
                pairs = static_cast<int64_t>(reader.Remaining() / kLeastPairBytes);
            for (int64_t p = 0; p < pairs; ++p) {
                std::string key = reader.ReadString();
                std::string value = reader.ReadString();
                attributes.emplace(std::move(key), std::move(value));  // the first value stays
            }
            blocks.Append(text, line, attributes);
            ++tags;
        }
    }
}

}  // namespace velmora
