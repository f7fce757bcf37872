// Millisecond clock and time helpers.
#include "resources/clock.h"

#include <ctime>

#include "platform/clock.h"
#include "resources/globals.h"

namespace velmora {

uint32_t GetTickMilliseconds() {
    // The process-wide flag makes the 1 ms request happen on the first call only.
    if (!g_timerResolutionSet) {
        platform::timeBeginPeriod(1);
        g_timerResolutionSet = true;
    }
    return platform::timeGetTime();
}

int64_t GetTime() { return static_cast<int64_t>(std::time(nullptr)); }

void SplitLocalTime(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute,
                    int32_t& second, uint32_t time) {
    // Passing through uint64_t keeps values above INT32_MAX positive where the time type is
    // signed.
    const std::time_t t = static_cast<std::time_t>(static_cast<uint64_t>(time));  // widened without sign
    std::tm fields{};
    localtime_r(&t, &fields);
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted here; the other fields are
    // copied unchanged.
    year = fields.tm_year + 1900;
    month = fields.tm_mon + 1;
    day = fields.tm_mday;
    hour = fields.tm_hour;
    minute = fields.tm_min;
    second = fields.tm_sec;
}

}  // namespace velmora
