// The 60 Hz ticks against a clock the test sets, and the real event wait,
// which an event pushed into the window system's queue ends early.
#include "platform/sdl/frame_pacer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/fake_ticks.h"
#include "platform/sdl/message_queue.h"

namespace velmora::platform {
namespace {

using testing::FakeTicks;

constexpr uint64_t kSecond = 1000000000;

TEST(FramePacerTest, TheNextTickIsAlwaysAheadAndOnTheSixtiethsOfASecond) {
    const struct {
        uint64_t now, next;
    } cases[] = {
        {0, 16666667},                               // a tick lies on the first whole nanosecond at or after k / 60 s
        {16666666, 16666667},
        {16666667, 33333334},                        // exactly on a tick: the next one, never zero
        {kSecond - 1, kSecond},
        {kSecond, kSecond + 16666667},
        {1000 * 24 * 3600 * kSecond + 5, 1000 * 24 * 3600 * kSecond + 16666667},  // a thousand days up: no overflow
    };
    for (const auto& c : cases) {
        FakeTicks ticks;
        ticks.now = c.now;
        EXPECT_EQ(ticks.pacer.NextTick(), c.next) << c.now;
    }
}

TEST(FramePacerTest, PresentsSleepToTheNextTickAndAreCounted) {
    FakeTicks ticks;
    ticks.now = 5000000;
    ticks.pacer.WaitForPresent();
    EXPECT_EQ(ticks.pacer.GetLastPresentStart(), 5000000u);
    ticks.pacer.WaitForPresent();  // right on a tick: a whole period more
    EXPECT_EQ(ticks.sleeps, (std::vector<uint64_t>{16666667, 33333334}));
    EXPECT_EQ(ticks.pacer.GetPresentCount(), 2u);
    ticks.pacer.CountPresent(40000000);  // paced by the display: no sleep
    EXPECT_EQ(ticks.pacer.GetPresentCount(), 3u);
    EXPECT_EQ(ticks.pacer.GetLastPresentStart(), 40000000u);
    ticks.pacer.SleepToTick();
    EXPECT_EQ(ticks.pacer.GetPresentCount(), 3u);
    EXPECT_EQ(ticks.sleeps.size(), 3u);
}

// The lead is the longest of the last eight drawing times with the margin,
// and never a whole period: a frame starts after now and within one period.
TEST(FramePacerTest, AFrameStartsAheadOfItsTickByTheLongestRecentDrawingTime) {
    constexpr uint64_t kMs = 1000000, kMargin = CFramePacer::kStartMargin;
    FakeTicks ticks;
    ticks.now = 20 * kMs;
    EXPECT_EQ(ticks.pacer.NextFrameStart(), 33333334 - kMargin) << "before any frame: the margin alone";
    ticks.pacer.RecordDrawingTime(5 * kMs);
    for (int i = 0; i < 7; ++i) ticks.pacer.RecordDrawingTime(1 * kMs);
    EXPECT_EQ(ticks.pacer.GetLead(), 5 * kMs + kMargin);
    EXPECT_EQ(ticks.pacer.NextFrameStart(), 33333334 - 5 * kMs - kMargin);
    ticks.pacer.RecordDrawingTime(1 * kMs);  // the long one is the ninth last now
    EXPECT_EQ(ticks.pacer.GetLead(), 1 * kMs + kMargin);
    ticks.now = 33333334 - 2 * kMs;  // too late for the next tick: the one after it
    EXPECT_EQ(ticks.pacer.NextFrameStart(), 50000000 - 1 * kMs - kMargin);
    ticks.pacer.RecordDrawingTime(40 * kMs);
    ticks.now = 33333334;
    EXPECT_EQ(ticks.pacer.NextFrameStart(), 33333335) << "a frame longer than a period starts at once";
}

TEST(FramePacerTest, AQueuedMessageOrQuitEndsTheWaitBeforeItStarts) {
    FakeTicks ticks;
    ASSERT_TRUE(PostMessage(nullptr, WM_USER, 0, 0));
    EXPECT_TRUE(WaitForMessageOrFrame(ticks.pacer));
    MSG message;
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
    PostQuitMessage(0);
    EXPECT_TRUE(WaitForMessageOrFrame(ticks.pacer));
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(ticks.waits.empty());

    EXPECT_FALSE(WaitForMessageOrFrame(ticks.pacer));  // nothing waits: to the next frame's start
    EXPECT_EQ(ticks.waits, std::vector<uint64_t>{16666667 - CFramePacer::kStartMargin});
}

TEST(FramePacerTest, APushedEventEndsTheRealWaitAndStaysQueued) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // A tick an hour away: only the event can end this wait.
    const uint64_t hour = 3600 * kSecond;
    CFramePacer pacer(CFramePacer::MonotonicNanoseconds, CFramePacer::SleepUntil,
                      [hour](uint64_t) { return CFramePacer::WaitForEventUntil(CFramePacer::MonotonicNanoseconds() + hour); });
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    EXPECT_TRUE(pacer.WaitForFrameOrEvent());
    EXPECT_EQ(SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_USEREVENT, SDL_USEREVENT), 1) << "the wait takes nothing";

    // With no event the real wait lasts until the tick it was given.
    const uint64_t deadline = CFramePacer::MonotonicNanoseconds() + 2000000;
    EXPECT_FALSE(CFramePacer::WaitForEventUntil(deadline));
    EXPECT_GE(CFramePacer::MonotonicNanoseconds(), deadline);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace velmora::platform
