// Little-endian integers read from byte arrays, as the engine's file formats store them.
#pragma once
#include <cstdint>

namespace velmora {

inline uint32_t LoadUInt32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

}  // namespace velmora
