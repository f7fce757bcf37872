// The style the shell's tests give their windows: framed, not sizeable.
#pragma once
#include <cstdint>

namespace velmora {

inline constexpr uint32_t kFramedStyle = 0x00CA0000;  // overlapped, caption, system menu, minimise box

}  // namespace velmora
