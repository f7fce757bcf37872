// The 60 Hz ticks of the monotonic clock that pace every present (the
// software one and the GPU swap chain's) and the frames of the message loop,
// standing in for a vertical blank: a game at rest then sleeps instead of
// spinning, and a frame is shown at one tick only, whichever renderer shows
// it. Each frame is drawn for the tick after the one the last frame was shown
// at, and starts ahead of it by the time the last frames took to draw, so
// that it reads its input as late as it can and still presents before the
// tick; a frame too late for that start starts at once and still aims at it.
// A frame that answers input (a click, a key, a wheel turn) is the exception:
// it is shown as soon as it is drawn, so that the player does not wait for a
// tick on top of the drawing; the frames around it keep their ticks. A frame
// that misses the tick it was drawn for by a little is shown at once too,
// not a whole period late, so that a fade loses no picture to one slow frame.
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
    static constexpr uint64_t kPeriod = 16666667;  // nanoseconds, rounded up
    // How late after the tick it was drawn for a frame is still shown at
    // once; later than that, the next tick is near and keeps the pace even.
    static constexpr uint64_t kLateShownAtOnce = kPeriod / 2;
    // Added to the drawing time a frame starts ahead of its tick by: the wake-up's own lateness.
    static constexpr uint64_t kStartMargin = 3000000;
    // The frames whose drawing times the lead is taken from: enough to know
    // how far a frame's drawing time strays from the last one's.
    static constexpr size_t kDrawingTimesKept = 8;

    CFramePacer();  // the monotonic clock, a real sleep and SDL's event wait
    CFramePacer(Clock clock, Sleeper sleep, EventWaiter wait);

    uint64_t Now() const { return m_clock(); }
    // The first tick strictly after the clock's present reading, or after time.
    uint64_t NextTick() const { return TickAfter(m_clock()); }
    static uint64_t TickAfter(uint64_t time);
    // Whether the frame about to run answers input: the message loop says so
    // before each frame. Its first present is shown at once.
    void BeginFrame(bool answersInput) { m_answersInput = answersInput; }
    // A present that shows at once: sleeps until the tick it is shown at and
    // counts the present. It does not sleep where its frame answers input or,
    // started ahead of the tick it was drawn for, missed that tick by less
    // than kLateShownAtOnce, unless a present was shown at once for that tick
    // already, or at it: neither a stream of input nor slow frames show more
    // than one present at once a tick (the tick's own present may follow one
    // that answered input ahead of it).
    void WaitForPresent();
    // Whether WaitForPresent, called now, would show the present at once:
    // work that does not change the picture can then wait until after it.
    bool PresentsAtOnce() const;
    // A present that the display's vertical blank has paced already, begun at start: counted, no sleep.
    void CountPresent(uint64_t start);
    uint64_t GetPresentCount() const { return m_presents; }
    uint64_t GetLastPresentStart() const { return m_presentStart; }  // where the last frame's drawing ended

    // The message loop's frames: one that presented took this long from its
    // start to its present. The next frames start that much ahead of their
    // tick, with the margin and at most one period: the last drawing time, or
    // the second longest of the last eight where that is longer. The ordinary
    // spread of drawing times is covered, and one frame that cost far more
    // than the rest (the first of a transition) is forgotten a frame on.
    void RecordDrawingTime(uint64_t duration);
    uint64_t GetLead() const { return m_lead; }
    // The tick the next frame is drawn for: the first after now and after the
    // tick that the last frame started by the pacer was drawn for.
    uint64_t NextFrameTick() const { return NextFrame().tick; }
    // When the next frame starts: its tick less the lead, or now when that has passed.
    uint64_t NextFrameStart() const { return NextFrame().start; }
    // Waits until the next frame's start or an event; true when an event
    // ended the wait early. The frame that input starts at once does not take
    // the tick waited for: unless it presents, the next frame still aims at it.
    bool WaitForFrameOrEvent();
    // Sleeps until the next tick, counting nothing: for a thread that takes no events.
    void SleepToTick();

    // The real clock, sleep and event wait, for tests that inject one part.
    static uint64_t MonotonicNanoseconds();
    static void SleepUntil(uint64_t deadline);
    static bool WaitForEventUntil(uint64_t deadline);

private:
    struct SFrame {
        uint64_t tick, start, now;  // now: the clock reading both are reckoned from
    };
    SFrame NextFrame() const;
    // The tick a present made at now is shown for without sleeping, or 0 when it sleeps to its tick.
    uint64_t TickShownAtOnce(uint64_t now) const;

    Clock m_clock;
    Sleeper m_sleep;
    EventWaiter m_wait;
    std::atomic<uint64_t> m_presents{0};  // the modal-loop thread presents too
    std::atomic<uint64_t> m_presentStart{0};
    std::atomic<bool> m_answersInput{false};  // until the frame's first present
    std::atomic<uint64_t> m_shownTick{0};     // the tick the last present was shown for, at it or around it
    std::array<uint64_t, kDrawingTimesKept> m_drawingTimes{};
    size_t m_nextDrawingTime = 0;
    uint64_t m_lead = kStartMargin;
    std::atomic<uint64_t> m_frameTick{0};  // the tick the last frame started by WaitForFrameOrEvent was drawn for
    // Whether that frame started its lead ahead of the tick: if it then
    // misses the tick, one slow frame did, not a drawing longer than the lead
    // can fit, which keeps to every other tick.
    std::atomic<bool> m_frameStartedAhead{false};
};

// The process's pacer: both presents and the message loop share it.
CFramePacer& GetFramePacer();

}  // namespace velmora::platform
