// The multimedia timer: a millisecond counter that wraps after about 49.7 days.
#pragma once
#include <cstdint>

namespace velmora::platform {

uint32_t timeGetTime();               // milliseconds since an arbitrary start, wrapping
uint32_t timeBeginPeriod(uint32_t);   // asks for 1 ms resolution; the host already has it. 0 = success
uint32_t TimerPeriodRequests();       // how many times timeBeginPeriod was called in this process
void Sleep(uint32_t milliseconds);

}  // namespace velmora::platform
