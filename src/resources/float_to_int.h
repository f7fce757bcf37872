// Conversions of floating-point values to whole numbers that stay defined for
// any value: a plain cast of NaN or of a value beyond the target type is not.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace velmora {

// Truncated toward zero as the processor's conversion does: NaN and values
// beyond int32 give INT32_MIN.
inline int32_t TruncateToInt32(double value) {
    if (!(value >= -2147483648.0 && value < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Truncated toward zero and held to the int32 range; NaN gives 0.
inline int32_t SaturateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (!(value > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (!(value < std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// A size in whole pixels, rounded up (30.5 gives 31); what no surface can
// have (negative, NaN, beyond int) gives -1, which a surface's Create refuses.
inline int CeilToPixels(float size) {
    const double rounded = std::ceil(static_cast<double>(size));
    if (!(rounded >= 0.0) || rounded > std::numeric_limits<int>::max()) return -1;
    return static_cast<int>(rounded);
}

}  // namespace velmora
