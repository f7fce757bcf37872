// Two pieces of work timed against each other in the same iterations, so
// that a busy machine slows both alike: each iteration gives a ratio, and the
// median of those is the figure, which a moment of heavier load in one
// iteration does not move. The clocks the benchmarks time with live here.
#pragma once
#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace velmora::bench {

// The steady wall clock, in seconds.
inline double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The processor time of the whole process (user and system), in seconds.
inline double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace velmora::bench
