// Bytes from the system's random source, fit for secrets.
#pragma once
#include <cstddef>

namespace velmora::platform {

// Fills the buffer; true when the system gave fewer bytes than asked.
[[nodiscard]] bool FillRandomBytes(void* buffer, size_t count);

}  // namespace velmora::platform
