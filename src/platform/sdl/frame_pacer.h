// The 60 Hz ticks of the monotonic clock that pace every present (the
// software one and the GPU swap chain's) and the frames of the message loop,
// standing in for a vertical blank: a game at rest then sleeps instead of
// spinning, and a frame is shown at one tick only, whichever renderer shows
// it. Each frame starts ahead of its tick by the time the last frames took to
// draw, so that it reads its input as late as it can and still presents
// before the tick.
#pragma once
#include <array>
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
    // Added to the drawing time a frame starts ahead of its tick by: the wake-up's own lateness.
    static constexpr uint64_t kStartMargin = 2000000;
    static constexpr size_t kDrawingTimesKept = 8;  // the frames whose longest drawing time counts

    CFramePacer();  // the monotonic clock, a real sleep and SDL's event wait
    CFramePacer(Clock clock, Sleeper sleep, EventWaiter wait);

    uint64_t Now() const { return m_clock(); }
    // The first tick strictly after the clock's present reading, or after time.
    uint64_t NextTick() const { return TickAfter(m_clock()); }
    static uint64_t TickAfter(uint64_t time);
    // A present that shows at once: sleeps until the tick it is shown at and counts the present.
    void WaitForPresent();
    // A present that the display's vertical blank has paced already, begun at start: counted, no sleep.
    void CountPresent(uint64_t start);
    uint64_t GetPresentCount() const { return m_presents; }
    uint64_t GetLastPresentStart() const { return m_presentStart; }  // where the last frame's drawing ended

    // The message loop's frames: one that presented took this long from its
    // start to its present. The next frames start that much (the longest of
    // the last few, with the margin; at most one period) ahead of their tick.
    void RecordDrawingTime(uint64_t duration);
    uint64_t GetLead() const { return m_lead; }
    // When the next frame starts: the first tick it can still be drawn for, less the lead; never before now.
    uint64_t NextFrameStart() const;
    // Waits until the next frame's start or an event; true when an event ended the wait early.
    bool WaitForFrameOrEvent();
    // Sleeps until the next tick, counting nothing: for a thread that takes no events.
    void SleepToTick();

    // The real clock, sleep and event wait, for tests that inject one part.
    static uint64_t MonotonicNanoseconds();
    static void SleepUntil(uint64_t deadline);
    static bool WaitForEventUntil(uint64_t deadline);

private:
    Clock m_clock;
    Sleeper m_sleep;
    EventWaiter m_wait;
    std::atomic<uint64_t> m_presents{0};  // the modal-loop thread presents too
    std::atomic<uint64_t> m_presentStart{0};
    std::array<uint64_t, kDrawingTimesKept> m_drawingTimes{};
    size_t m_nextDrawingTime = 0;
    uint64_t m_lead = kStartMargin;
};

// The process's pacer: both presents and the message loop share it.
CFramePacer& GetFramePacer();

}  // namespace velmora::platform
