// The 60 Hz ticks against a clock the test sets, and the real event wait,
// which an event pushed into the window system's queue ends early.
#include "platform/frame_pacer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/fake_ticks.h"
#include "platform/message_queue.h"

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

// A frame that answers input is shown as soon as it is drawn, ahead of its
// tick; one such present a period at most, and only its frame's first. The
// other presents sleep to their ticks.
TEST(FramePacerTest, APresentThatAnswersInputIsShownAtOnceOnceAPeriod) {
    constexpr uint64_t kMs = 1000000, kTick1 = 16666667, kTick2 = 33333334, kTick4 = 66666667;
    const struct {
        const char* what;
        bool beginsFrame, answersInput;
        uint64_t now, shownAt;  // shownAt: the tick slept to, or now when shown at once
    } steps[] = {
        {"a frame that answers nothing", true, false, 5 * kMs, kTick1},
        {"a click's frame", true, true, kTick1 + 2 * kMs, kTick1 + 2 * kMs},
        {"a second one before the same tick", true, true, kTick1 + 4 * kMs, kTick2},
        {"a click's frame in the next period", true, true, kTick2 + 1 * kMs, kTick2 + 1 * kMs},
        {"the same frame's second present", false, false, kTick2 + 20 * kMs, kTick4},
    };
    FakeTicks ticks;
    uint64_t presents = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.beginsFrame) ticks.pacer.BeginFrame(step.answersInput);
        ticks.now = step.now;
        ticks.sleeps.clear();
        ticks.pacer.WaitForPresent();
        EXPECT_EQ(ticks.now, step.shownAt);
        EXPECT_EQ(ticks.sleeps.empty(), step.shownAt == step.now);
        EXPECT_EQ(ticks.pacer.GetLastPresentStart(), step.now);
        EXPECT_EQ(ticks.pacer.GetPresentCount(), ++presents);
    }

    ticks.pacer.BeginFrame(true);  // shown at the display's vertical blank: the frame has presented
    ticks.pacer.CountPresent(ticks.now);
    ticks.sleeps.clear();
    ticks.pacer.WaitForPresent();
    EXPECT_EQ(ticks.sleeps.size(), 1u) << "a frame's second present keeps its tick";
}

// Only a frame that started its lead ahead of the tick it aims at is shown
// at once when it misses that tick by a little: one that an event started
// early aims at no tick of its own, and a present the display's vertical
// blank paced counts as that tick's.
TEST(FramePacerTest, OnlyAFrameStartedForItsTickIsShownLateAtOnce) {
    constexpr uint64_t kMs = 1000000, kTick1 = 16666667, kTick2 = 33333334;
    FakeTicks ticks;
    ticks.now = 5 * kMs;
    ticks.pacer.RecordDrawingTime(4 * kMs);
    EXPECT_FALSE(ticks.pacer.WaitForFrameOrEvent());  // started ahead of tick 1, and showed nothing
    ticks.eventWaits = true;
    EXPECT_TRUE(ticks.pacer.WaitForFrameOrEvent());  // an event starts the next frame early
    ticks.now = kTick1 + 2 * kMs;
    EXPECT_FALSE(ticks.pacer.PresentsAtOnce());
    ticks.pacer.WaitForPresent();
    EXPECT_EQ(ticks.sleeps, std::vector<uint64_t>{kTick2});

    FakeTicks vblank;
    vblank.now = kTick1 - 3 * kMs;
    vblank.pacer.CountPresent(vblank.now);  // shown at the vertical blank of tick 1
    vblank.now = kTick1 - 1 * kMs;
    vblank.pacer.BeginFrame(true);
    EXPECT_FALSE(vblank.pacer.PresentsAtOnce()) << "tick 1 has had its present";
}

// The lead is the last drawing time or, where longer, the second longest of
// the last eight, with the margin, and never a whole period. A frame is drawn
// for the tick after the one the last frame was drawn for or shown at; a
// frame too late to start ahead of that tick by the lead starts at once, and
// still aims at it.
TEST(FramePacerTest, AFrameStartsAheadOfItsTickByTheLongestRecentDrawingTime) {
    constexpr uint64_t kMs = 1000000, kMargin = CFramePacer::kStartMargin;
    constexpr uint64_t kTick2 = 33333334, kTick3 = 50000000;
    const struct {
        const char* what;
        std::vector<uint64_t> drawing;  // in milliseconds, oldest first
        uint64_t lead;                  // in nanoseconds
    } cases[] = {
        {"the last frame", {5}, 5 * kMs + kMargin},
        {"one slow frame is forgotten a frame on", {40, 1}, 1 * kMs + kMargin},
        {"the spread of the last eight counts", {3, 7, 4, 1}, 4 * kMs + kMargin},
        {"a step up counts at once", {1, 1, 12}, 12 * kMs + kMargin},
        {"two slow frames hold it", {12, 1, 12, 1}, 12 * kMs + kMargin},
        {"eight frames on, even those are forgotten", {12, 12, 1, 1, 1, 1, 1, 1, 1, 1}, 1 * kMs + kMargin},
        {"never a whole period", {40, 40}, 16666665},
    };
    for (const auto& c : cases) {
        FakeTicks ticks;
        for (const uint64_t time : c.drawing) ticks.pacer.RecordDrawingTime(time * kMs);
        EXPECT_EQ(ticks.pacer.GetLead(), c.lead) << c.what;
    }

    FakeTicks ticks;
    ticks.now = 20 * kMs;
    EXPECT_EQ(ticks.pacer.NextFrameStart(), kTick2 - kMargin) << "before any frame: the margin alone";
    ticks.pacer.RecordDrawingTime(5 * kMs);
    EXPECT_EQ(ticks.pacer.NextFrameStart(), kTick2 - 5 * kMs - kMargin);
    ticks.pacer.RecordDrawingTime(1 * kMs);
    ticks.now = kTick2 - 2 * kMs;
    EXPECT_EQ(ticks.pacer.NextFrameTick(), kTick2);
    EXPECT_EQ(ticks.pacer.NextFrameStart(), ticks.now);
    EXPECT_FALSE(ticks.pacer.WaitForFrameOrEvent());
    EXPECT_TRUE(ticks.waits.empty()) << "a start that has passed is not waited for";
    EXPECT_EQ(ticks.pacer.NextFrameStart(), kTick3 - 1 * kMs - kMargin) << "that frame showed nothing: the next tick";

    ticks.pacer.RecordDrawingTime(40 * kMs);
    ticks.now = kTick2 + 100000;  // shown at tick 2, woken a little after it
    EXPECT_EQ(ticks.pacer.NextFrameTick(), kTick3);
    EXPECT_EQ(ticks.pacer.NextFrameStart(), ticks.now) << "a frame longer than a period starts at once";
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
    // A tick an hour away: only the event can end this wait. The pacer's
    // clock stands at 0, so that the frame's start always lies ahead of it
    // and the wait is always entered.
    constexpr uint64_t kHour = 3600 * kSecond;
    CFramePacer pacer([] { return uint64_t{0}; }, CFramePacer::SleepUntil,
                      [](uint64_t) {
                          return CFramePacer::WaitForEventUntil(CFramePacer::MonotonicNanoseconds() + kHour);
                      });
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
