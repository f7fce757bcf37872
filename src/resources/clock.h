// Millisecond timing and calendar time for the whole engine.
#pragma once
#include <cstdint>

namespace velmora {

// Milliseconds that wrap after about 49.7 days: compare differences only.
// The first call asks the system timer for 1 ms resolution, once per process.
uint32_t GetTickMilliseconds();
// True when a is later than b, across the wrap.
inline bool IsTickAfter(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

int64_t GetTime();  // seconds since 1970
void SplitLocalTime(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute,
                    int32_t& second, uint32_t time);

}  // namespace velmora
