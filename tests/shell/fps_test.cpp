// The frame clock against a clock the test moves by hand.
#include "shell/fps.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

// A millisecond clock that stands still until the test moves it; a sleep
// advances it by exactly the time asked for, plus an optional oversleep.
struct FakeClock {
    uint32_t now = 1000;
    uint32_t oversleep = 0;
    std::vector<uint32_t> sleeps;

    CFps MakeFps() {
        return CFps([this] { return now; },
                    [this](uint32_t ms) {
                        sleeps.push_back(ms);
                        now += ms + oversleep;
                    });
    }
};

TEST(FpsTest, FreeRunNeverSleepsAndIsNeverLate) {
    FakeClock clock;
    CFps fps = clock.MakeFps();
    fps.SetFreeRun(true);
    for (int i = 0; i < 5; ++i) {
        clock.now += 100;  // frames far over budget
        fps.Tick();
        EXPECT_FALSE(fps.IsLate());
        EXPECT_EQ(fps.GetFrameStart(), 0u);
        EXPECT_EQ(fps.GetNow(), clock.now);
    }
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST(FpsTest, FirstTickStartsTheBudget) {
    FakeClock clock;
    CFps fps = clock.MakeFps();
    fps.Tick();
    EXPECT_EQ(fps.GetFrameStart(), 1000u);
    EXPECT_FALSE(fps.IsLate());
    EXPECT_TRUE(clock.sleeps.empty());
}

// Frames of 10 ms sleep for the rest of the 16.67 ms budget, and the carried
// remainder stays within a millisecond.
TEST(FpsTest, ShortFramesSleepForTheSlackAndCarryTheFraction) {
    FakeClock clock;
    CFps fps = clock.MakeFps();
    fps.Tick();
    const uint32_t start = clock.now;
    for (int frame = 1; frame <= 60; ++frame) {
        clock.now += 10;
        fps.Tick();
        ASSERT_FALSE(fps.IsLate());
        ASSERT_GE(fps.GetCarry(), 0.0f);
        ASSERT_LT(fps.GetCarry(), 1.0f);
        ASSERT_EQ(fps.GetFrameStart(), clock.now);
        ASSERT_EQ(fps.GetNow(), clock.now);
    }
    ASSERT_EQ(clock.sleeps.size(), 60u);
    for (const uint32_t ms : clock.sleeps) EXPECT_TRUE(ms == 6 || ms == 7) << ms;
    // Sixty paced frames take one second, to within one frame's rounding.
    EXPECT_NEAR(static_cast<double>(clock.now - start), 1000.0, 1.0);
}

TEST(FpsTest, SlackBelowOneMillisecondIsCarriedWithoutSleeping) {
    FakeClock clock;
    CFps fps = clock.MakeFps();
    fps.Tick();
    clock.now += 16;  // 0.67 ms left of the budget
    fps.Tick();
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_FALSE(fps.IsLate());
    EXPECT_EQ(fps.GetFrameStart(), clock.now);
    EXPECT_NEAR(fps.GetCarry(), 1000.0f / 60 - 16, 1e-4);
}

TEST(FpsTest, OversleepingShrinksTheNextBudget) {
    FakeClock clock;
    clock.oversleep = 2;
    CFps fps = clock.MakeFps();
    fps.Tick();
    clock.now += 10;
    fps.Tick();  // sleeps 6 of 6.67 ms, wakes 2 ms late
    ASSERT_EQ(clock.sleeps, std::vector<uint32_t>{6});
    EXPECT_NEAR(fps.GetCarry(), 1000.0f / 60 - 10 - 8, 1e-4);
    EXPECT_EQ(fps.GetNow(), clock.now);
}

// A late frame keeps its frame start, so the budgets of the next frames add
// up until real time is caught up.
TEST(FpsTest, LateFramesSkipDrawingUntilTheBudgetCatchesUp) {
    FakeClock clock;
    CFps fps = clock.MakeFps();
    fps.Tick();
    const uint32_t start = clock.now;
    clock.now += 30;  // one frame of 30 ms: late
    fps.Tick();
    EXPECT_TRUE(fps.IsLate());
    EXPECT_EQ(fps.GetFrameStart(), start);
    EXPECT_NEAR(fps.GetCarry(), 1000.0f / 60, 1e-4);
    clock.now += 2;  // 32 ms since the start, 33.3 ms of budget: caught up
    fps.Tick();
    EXPECT_FALSE(fps.IsLate());
    EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{1});
}

// Frames that always take longer than a frame never catch up: only the frame
// after each one-second reset is drawn.
TEST(FpsTest, SlowFramesDrawOnlyAfterEachOneSecondReset) {
    FakeClock clock;
    CFps fps = clock.MakeFps();
    fps.Tick();
    int drawn = 0, frames = 0;
    for (; frames < 100; ++frames) {
        clock.now += 20;
        fps.Tick();
        if (!fps.IsLate()) ++drawn;
    }
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(drawn, 2);  // 100 frames of 20 ms: two one-second resets
}

TEST(FpsTest, AStallOfOneSecondStartsAfresh) {
    FakeClock clock;
    CFps fps = clock.MakeFps();
    fps.Tick();
    clock.now += 30;
    fps.Tick();
    ASSERT_TRUE(fps.IsLate());
    clock.now += 1000;
    fps.Tick();
    EXPECT_FALSE(fps.IsLate());
    EXPECT_EQ(fps.GetCarry(), 0.0f);
    EXPECT_EQ(fps.GetFrameStart(), clock.now);
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST(FpsTest, ElapsedTimeIsMeasuredAcrossTheClockWrap) {
    FakeClock clock;
    clock.now = 0xFFFFFFFCu;
    CFps fps = clock.MakeFps();
    fps.Tick();
    clock.now += 10;  // wraps to 0x0000000A
    fps.Tick();
    EXPECT_FALSE(fps.IsLate());
    EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{6});
}

}  // namespace
}  // namespace velmora
