// Fuzz bytes as a record of the tagged serializer: the first byte picks the
// layout (0 tagged, 1 legacy, 2 untagged); the rest is the data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "resources/serializer.h"

namespace velmora::fuzzing {

// Starts reader on the record; true when the input is too short or too long to be one.
[[nodiscard]] inline bool BeginRecord(const uint8_t* bytes, size_t size, CSerializer& reader) {
    if (size < 1 || size > UINT32_MAX) return true;
    const int layout = bytes[0] % 3;
    auto data = std::make_shared<CMemory>(static_cast<uint32_t>(size - 1));
    if (size > 1) std::memcpy(data->GetData(), bytes + 1, size - 1);
    reader.SetUntagged(layout == 2);
    reader.Begin(data, layout == 1);
    return false;
}

}  // namespace velmora::fuzzing
