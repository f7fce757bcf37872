// The 60 Hz ticks of the monotonic clock that pace every present (the
// software one and the GPU swap chain's) and the frames that present nothing,
// standing in for a vertical blank: a game at rest then sleeps instead of
// spinning, and a frame waits for one tick only, whichever renderer shows it.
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

    uint64_t Now() const { return m_clock(); }
    // The first tick strictly after the clock's present reading.
    uint64_t NextTick() const;
    // A present: sleeps until the next tick and counts the present.
    void WaitForPresent();
    // A present that the display's vertical blank has paced already: counted, no sleep.
    void CountPresent() { ++m_presents; }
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

// The process's pacer: both presents and the message loop share it.
CFramePacer& GetFramePacer();

}  // namespace velmora::platform
