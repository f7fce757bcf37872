// Sleeping to the next 60 Hz tick, waiting for a frame's start or an event,
// and the lead that a frame's start takes on its tick.
#include "platform/frame_pacer.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>

#include "platform/sdl/x11_event_passes.h"

namespace velmora::platform {

namespace {
constexpr uint64_t kNanosecondsPerSecond = 1000000000;
// The longest lead: a frame that takes a whole period starts as soon as the last one is shown.
constexpr uint64_t kLongestLead = kNanosecondsPerSecond / CFramePacer::kTicksPerSecond - 1;
}  // namespace

uint64_t CFramePacer::MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * kNanosecondsPerSecond + static_cast<uint64_t>(now.tv_nsec);
}

void CFramePacer::SleepUntil(uint64_t deadline) {
    timespec until{static_cast<time_t>(deadline / kNanosecondsPerSecond),
                   static_cast<long>(deadline % kNanosecondsPerSecond)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// SDL waits in whole milliseconds of its own clock: the timeout is rounded
// down and what SDL leaves of it is slept, so the wait ends neither before
// its deadline nor up to a millisecond after it (a frame's start would lose
// that much of its lead). An event in that last millisecond waits for the deadline.
bool CFramePacer::WaitForEventUntil(uint64_t deadline) {
    const uint64_t now = MonotonicNanoseconds();
    if (deadline <= now) return false;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        SleepUntil(deadline);
        return false;
    }
    const auto timeout = static_cast<int>((deadline - now) / 1000000);
    BeginX11EventPass();
    if (SDL_WaitEventTimeout(nullptr, timeout) == 1) return true;
    SleepUntil(deadline);
    return false;
}

CFramePacer::CFramePacer() : CFramePacer(MonotonicNanoseconds, SleepUntil, WaitForEventUntil) {}

CFramePacer::CFramePacer(Clock clock, Sleeper sleep, EventWaiter wait)
    : m_clock(std::move(clock)), m_sleep(std::move(sleep)), m_wait(std::move(wait)) {}

// Tick k lies at the first whole nanosecond at or after k / 60 s, so a
// reading that equals a tick counts as that tick and the next one is a full
// period away: a loop that reaches a tick exactly never waits zero.
// Seconds and the rest are taken apart so that no product overflows.
uint64_t CFramePacer::TickAfter(uint64_t time) {
    const uint64_t tick = time / kNanosecondsPerSecond * kTicksPerSecond +
                          time % kNanosecondsPerSecond * kTicksPerSecond / kNanosecondsPerSecond + 1;
    return tick / kTicksPerSecond * kNanosecondsPerSecond +
           (tick % kTicksPerSecond * kNanosecondsPerSecond + kTicksPerSecond - 1) / kTicksPerSecond;
}

// A frame that answers input is shown as soon as it is drawn, where waiting
// for the tick would add up to a period to what the player waits; the frames
// after it still aim at the ticks, so a transition keeps its pace. A frame
// drawn for a tick that has just passed is shown at once as a display's
// late frame is not: a display would drop it for a whole period.
uint64_t CFramePacer::TickShownAtOnce(uint64_t now) const {
    const uint64_t next = TickAfter(now), aimed = m_frameTick, shown = m_shownTick;
    if (m_answersInput && shown != next) return next;
    if (m_frameStartedAhead && aimed > shown && aimed <= now && now - aimed < kLateShownAtOnce) return aimed;
    return 0;
}

bool CFramePacer::PresentsAtOnce() const { return TickShownAtOnce(m_clock()) != 0; }

void CFramePacer::WaitForPresent() {
    const uint64_t now = m_clock(), tick = TickAfter(now), atOnce = TickShownAtOnce(now);
    m_presentStart = now;
    m_answersInput = false;
    m_shownTick = atOnce ? atOnce : tick;
    if (!atOnce) m_sleep(tick);
    ++m_presents;
}

void CFramePacer::CountPresent(uint64_t start) {
    m_presentStart = start;
    m_answersInput = false;
    m_shownTick = TickAfter(start);  // the vertical blank it waited for
    ++m_presents;
}

void CFramePacer::RecordDrawingTime(uint64_t duration) {
    m_drawingTimes[m_nextDrawingTime] = duration;
    m_nextDrawingTime = (m_nextDrawingTime + 1) % kDrawingTimesKept;
    std::array<uint64_t, kDrawingTimesKept> sorted = m_drawingTimes;
    std::nth_element(sorted.begin(), sorted.begin() + 1, sorted.end(), std::greater<uint64_t>());
    const uint64_t drawing = std::max(duration, sorted[1]);
    m_lead = std::min(drawing, kLongestLead - kStartMargin) + kStartMargin;
}

// A frame that presented at a tick aims at the next one, however long it
// took: aiming at the tick after that whenever the lead does not fit before
// the next tick would show a frame that takes most of a period at every
// other tick. A frame that presented nothing before its tick leaves the next
// frame the tick after it: one frame a tick at rest, never a spin.
CFramePacer::SFrame CFramePacer::NextFrame() const {
    const uint64_t now = m_clock(), tick = TickAfter(std::max(now, m_frameTick.load()));
    return {tick, tick - std::min(m_lead, tick - now), now};
}

bool CFramePacer::WaitForFrameOrEvent() {
    const SFrame frame = NextFrame();
    const bool ahead = frame.start > frame.now;
    if (ahead && m_wait(frame.start)) {
        m_frameStartedAhead = false;  // the frame the event starts aims at no tick of its own
        return true;
    }
    m_frameTick = frame.tick;
    m_frameStartedAhead = ahead;
    return false;
}

void CFramePacer::SleepToTick() { m_sleep(NextTick()); }

CFramePacer& GetFramePacer() {
    static CFramePacer pacer;
    return pacer;
}

}  // namespace velmora::platform
