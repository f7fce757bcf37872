// Names of the engine's charsets turned into the host's paths, for the file
// helpers of this library.
#pragma once
#include <cstdint>
#include <string>

namespace velmora {

// The host path of a name: '\' and '/' that are characters of their own
// become '/' (a Shift_JIS trail byte can be 0x5C), and the bytes become UTF-8.
// True when the name cannot be converted exactly, and for a name that holds
// a NUL: the system would take only what comes before it.
[[nodiscard]] bool ToHostPath(const std::string& name, int32_t charset, std::string& path);

}  // namespace velmora
