/*
 * Checks the engine's tick clock, its tick comparison across the 32-bit wrap, the split of epoch
 * seconds into local date fields, and CSyncEvent waiting under a caller's lock.
 */
#include "resources/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/clock.h"
#include "resources/sync_event.h"

namespace velmora {
namespace {

TEST(Clock, AsksForTimerResolutionOncePerProcess) {
    const uint32_t before = platform::TimerPeriodRequests();
    const uint32_t a = GetTickMilliseconds();
    const uint32_t b = GetTickMilliseconds();
    EXPECT_LE(platform::TimerPeriodRequests() - before, 1u);
    // The count is per process, so the first clock read in the test binary makes the one request
    // and later reads add none.
    EXPECT_EQ(platform::TimerPeriodRequests(), 1u);
    EXPECT_LE(b - a, 1000u);
}

TEST(Clock, ComparesAcrossTheWrap) {
    // Ticks compare modulo 2^32: 5 lies 21 ticks past 0xFFFFFFF0, so it counts as later although
    // it is the smaller number.
    EXPECT_TRUE(IsTickAfter(5u, 0xFFFFFFF0u));
    EXPECT_FALSE(IsTickAfter(0xFFFFFFF0u, 5u));
    EXPECT_FALSE(IsTickAfter(7u, 7u));
}

TEST(Clock, SplitsLocalTime) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    // JST-9 puts local time nine hours ahead of UTC, so second 0 reads as 09:00 on 1970-01-01.
    setenv("TZ", "JST-9", 1);
    tzset();
    int32_t y, mo, d, h, mi, s;
    SplitLocalTime(y, mo, d, h, mi, s, 0);
    EXPECT_EQ((std::vector<int32_t>{y, mo, d, h, mi, s}), (std::vector<int32_t>{1970, 1, 1, 9, 0, 0}));
    // Times past 2038 are taken without sign.
    setenv("TZ", "UTC0", 1);
    tzset();
    SplitLocalTime(y, mo, d, h, mi, s, 0x80000000u);
    EXPECT_EQ(y, 2038);
    if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
    EXPECT_GT(GetTime(), 1700000000);
}

TEST(CSyncEvent, WaiterWakesHoldingItsOwnLock) {
    CSyncEvent event;
    std::recursive_mutex mutex;
    bool ready = false;
    bool heldOnReturn = false;
    std::thread waiter([&] {
        // The loop on ready also covers a NotifyAll that comes before the wait starts: ready is
        // already true, so no wait happens.
        std::unique_lock<std::recursive_mutex> lock(mutex);
        while (!ready) event.Wait(lock);
        heldOnReturn = lock.owns_lock();
    });
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        ready = true;
    }
    event.NotifyAll();
    waiter.join();
    EXPECT_TRUE(heldOnReturn);
}

TEST(CSyncEvent, WaitWithoutTheLockIsAnError) {
    CSyncEvent event;
    std::mutex mutex;
    std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
    EXPECT_THROW(event.Wait(lock), std::system_error);
}

}  // namespace
}  // namespace velmora
