// Small helpers of the pixel tests: surfaces made from bytes, and bytes as hex text.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/blit_rect.h"
#include "graphics/surface.h"

namespace velmora {

// A one-row surface of the given 32-bit format holding bytes (B, G, R, A per pixel).
inline void FillRow(CSurface& surface, int format, const std::vector<uint8_t>& bytes) {
    if (surface.Create(static_cast<int>(bytes.size() / 4), 1, format, 0)) std::abort();
    std::memcpy(surface.GetRow(0), bytes.data(), bytes.size());
}

inline BlitRect WholeRow(int width) {
    BlitRect rect;
    rect.width = width;
    rect.height = 1;
    rect.valid = true;
    return rect;
}

inline std::string HexOf(const uint8_t* bytes, size_t size) {
    std::string text;
    char digits[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        text += digits;
    }
    return text;
}
inline std::string HexOf(const std::vector<uint8_t>& bytes) { return HexOf(bytes.data(), bytes.size()); }
inline std::string HexOfRow(ISurface& surface, int y = 0) { return HexOf(surface.GetRow(y), surface.GetPitch()); }

}  // namespace velmora
