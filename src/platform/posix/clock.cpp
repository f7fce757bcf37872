// Millisecond timer over CLOCK_MONOTONIC.
#include "platform/clock.h"

#include <atomic>
#include <ctime>

namespace velmora::platform {
namespace {
std::atomic<uint32_t> g_periodRequests{0};
}

// Milliseconds of CLOCK_MONOTONIC cut to 32 bits, so the value wraps to 0 about every 49.7 days.
uint32_t timeGetTime() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Unsigned arithmetic wraps exactly as the 32-bit counter does.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

// No timer period is set here; the request is only counted, and 0 is always returned.
uint32_t timeBeginPeriod(uint32_t) {
    ++g_periodRequests;
    return 0;
}

uint32_t TimerPeriodRequests() { return g_periodRequests; }

void Sleep(uint32_t milliseconds) {
    // 1500 ms becomes 1 s and 500000000 ns.
    timespec span{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep writes the time still left into span, so the loop sleeps only the
    // remainder.
    while (nanosleep(&span, &span) != 0) {
    }
}

}  // namespace velmora::platform
