// The 60 Hz ticks of the monotonic clock that pace the software present and
// the frames that present nothing, standing in for the vertical blank a GPU
// swap chain waits for: a game at rest then sleeps instead of spinning.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

namespace velmora::platform {

class CFramePacer {
public:
    using Clock = std::function<uint64_t()>;                 // monotonic nanoseconds
    using Sleeper = std::function<void(uint64_t deadline)>;  // returns once the clock reads deadline
    // Waits until the clock reads deadline or a window-system event arrives;
    // true when an event ended the wait.
    using EventWaiter = std::function<bool(uint64_t deadline)>;

    static constexpr uint64_t kTicksPerSecond = 60;

    CFramePacer();  // the monotonic clock, a real sleep and SDL's event wait
    CFramePacer(Clock clock, Sleeper sleep, EventWaiter wait);

    // The first tick strictly after the clock's present reading.
    uint64_t NextTick() const;
    // A present: sleeps until the next tick and counts the present.
    void WaitForPresent();
    // A frame that presented nothing: waits until the next tick or an event;
    // true when an event ended the wait early.
    bool WaitForTickOrEvent();
    // Sleeps until the next tick, counting nothing: for a thread that takes no events.
    void SleepToTick();
    uint64_t GetPresentCount() const { return m_presents; }

    // The real clock, sleep and event wait, for tests that inject one part.
    static uint64_t MonotonicNanoseconds();
    static void SleepUntil(uint64_t deadline);
    static bool WaitForEventUntil(uint64_t deadline);

private:
    Clock m_clock;
    Sleeper m_sleep;
    EventWaiter m_wait;
    std::atomic<uint64_t> m_presents{0};  // the modal-loop thread presents too
};

// The process's pacer: the software present and the message loop share it.
CFramePacer& GetFramePacer();

}  // namespace velmora::platform
