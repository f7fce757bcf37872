/*
 * Drives single tweens by hand: each Update(now) takes a millisecond clock, passes one value to
 * the setter and returns whether the tween is done, and the first update fixes the start time. A
 * finished tween sets nothing more. The cases cover start delay, yoyo turns, repeats and loop
 * delay, Finish and Stop, ease types, int truncation and saturation, float rounding, and a clock
 * that wraps past 0xFFFFFFFF.
 */
#include "display/tween.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/fake_tween.h"

namespace velmora {
namespace {

using test::Recorder;

struct Step {
    uint32_t now;
    int value;      // what the setter gets
    bool finished;  // what Update returns
};

// Each step must set exactly one value, and a missing or extra setter call stops the remaining
// steps.
void Play(TTween<int>& tween, Recorder<int>& r, const std::vector<Step>& steps) {
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "at " << s.now);
        const size_t before = r.values.size();
        EXPECT_EQ(tween.Update(s.now), s.finished);
        ASSERT_EQ(r.values.size(), before + 1);
        EXPECT_EQ(r.Last(), s.value);
    }
}

TEST(Tween, LinearPlayFromFirstUpdate) {
    Recorder<int> r;
    int finishes = 0;
    TTween<int> tween(r.Setter(), 0, 100, 1000);
    tween.SetOnFinish([&] { ++finishes; });
    // From the start at 5000, 5250 is a quarter of 1000 ms, so the value is 25.
    Play(tween, r, {{5000, 0, false}, {5250, 25, false}, {5500, 50, false}, {6000, 100, true}});
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(tween.Update(6100));  // done: nothing more is set
    EXPECT_EQ(r.values.size(), 4u);
    EXPECT_EQ(finishes, 1);
}

TEST(Tween, DelayHoldsTheStartValue) {
    Recorder<float> r;
    // The 200 ms delay counts from the first update: 5000 to 5200 hold 0, 5700 is 500 ms into the
    // play (0.5), and 6200 ends it.
    TTween<float> tween(r.Setter(), 0.0f, 1.0f, 1000, 200);
    EXPECT_FALSE(tween.Update(5000));
    EXPECT_FALSE(tween.Update(5100));
    EXPECT_FALSE(tween.Update(5200));
    EXPECT_EQ(r.values, (std::vector<float>{0, 0, 0}));
    EXPECT_FALSE(tween.Update(5700));
    EXPECT_EQ(r.Last(), 0.5f);
    EXPECT_TRUE(tween.Update(6200));
    EXPECT_EQ(r.Last(), 1.0f);
}

TEST(Tween, YoyoRunsThereAndBack) {
    Recorder<int> r;
    TTween<int> tween(r.Setter(), 0, 100, 1000);
    tween.SetYoyo(1);
    Play(tween, r, {{5000, 0, false}, {5500, 50, false}});
    EXPECT_FALSE(tween.IsReversed());
    // With one turn, 6000 reaches 100 without finishing and the tween runs back: 6250 is a quarter
    // of the way back, so 75, and 7000 returns to 0 and finishes.
    Play(tween, r, {{6000, 100, false}, {6250, 75, false}});
    EXPECT_TRUE(tween.IsReversed());
    Play(tween, r, {{7000, 0, true}});
}

TEST(Tween, FinishEndsWhereTheRemainingTurnsLead) {
    // Finishing during the first play ends on to when the remaining turns are even (0, 2) and on
    // from when they are odd (1, 3), and -1 ends on to.
    const struct { int yoyo; int value; } kCases[] = {{0, 100}, {1, 0}, {2, 100}, {3, 0}, {-1, 100}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.yoyo);
        Recorder<int> r;
        int finishes = 0;
        TTween<int> tween(r.Setter(), 0, 100, 1000);
        tween.SetYoyo(c.yoyo);
        tween.SetOnFinish([&] { ++finishes; });
        ASSERT_FALSE(tween.Update(5000));
        tween.Finish();
        EXPECT_EQ(r.Last(), c.value);
        EXPECT_EQ(finishes, 1);
        tween.Finish();  // already done
        EXPECT_EQ(finishes, 1);
        EXPECT_TRUE(tween.Update(5100));
    }
}

TEST(Tween, StopSetsNothingAndCallsNothing) {
    Recorder<int> r;
    int finishes = 0;
    TTween<int> tween(r.Setter(), 0, 100, 1000);
    tween.SetOnFinish([&] { ++finishes; });
    ASSERT_FALSE(tween.Update(5000));
    // After Stop, Finish sets nothing and calls no on-finish, and the next update only reports the
    // tween done.
    tween.Stop();
    tween.Finish();
    EXPECT_TRUE(tween.Update(5500));
    EXPECT_EQ(r.values, (std::vector<int>{0}));
    EXPECT_EQ(finishes, 0);
}

TEST(Tween, EndlessRepeatNeverTurns) {
    Recorder<int> r;
    TTween<int> tween(r.Setter(), 0, 100, 1000);
    tween.SetRepeat(-1);
    tween.SetYoyo(-1);
    ASSERT_FALSE(tween.Update(5000));
    // With endless repeats the turns are never used, and each of twenty plays restarts at 0.
    for (uint32_t play = 0; play < 20; ++play) {
        const uint32_t start = 5000 + play * 1000;
        EXPECT_FALSE(tween.Update(start + 500));
        EXPECT_EQ(r.Last(), 50);
        EXPECT_FALSE(tween.Update(start + 1000));  // restarts at from
        EXPECT_EQ(r.Last(), 0);
        EXPECT_FALSE(tween.IsReversed());
    }
}

TEST(Tween, RepeatsAreUsedBeforeTurns) {
    Recorder<int> r;
    TTween<int> tween(r.Setter(), 0, 100, 1000);
    tween.SetRepeat(1);
    tween.SetYoyo(1);
    // The repeat comes first: 6000 restarts at 0, 7000 reaches 100 and turns, and 8000 is back at
    // 0 and done.
    Play(tween, r, {{5000, 0, false}, {5500, 50, false}, {6000, 0, false}, {6500, 50, false},
                   {7000, 100, false}, {7500, 50, false}, {8000, 0, true}});
}

TEST(Tween, LateFrameCarriesItsOvershootIntoTheNextPlay) {
    const struct { uint32_t loopDelay; uint32_t late; std::vector<Step> steps; } kCases[] = {
        {0, 300, {{6300, 30, false}, {7000, 100, true}}},
        {0, 1000, {{7000, 0, false}, {7500, 50, false}, {8000, 100, true}}},  // a whole play late: no carry
        {0, 1500, {{7500, 0, false}, {8000, 50, false}}},
        {200, 300, {{6300, 10, false}, {7200, 100, true}}},                    // carry less the loop delay
        {200, 0, {{6000, 0, false}, {6200, 0, false}, {6700, 50, false}, {7200, 100, true}}},
    };
    // The first play ends at 6000. Being 300 ms late carries into the repeat as 30, or as 10 once
    // a 200 ms loop delay is taken off. An overshoot of a whole play or more is dropped, so at
    // 7000 and at 7500 the repeat starts at 0. With the loop delay and no lateness, 6000 to 6200
    // hold 0.
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "loop delay " << c.loopDelay << ", late " << c.late);
        Recorder<int> r;
        TTween<int> tween(r.Setter(), 0, 100, 1000);
        tween.SetRepeat(1);
        tween.SetLoopDelay(c.loopDelay);
        Play(tween, r, {{5000, 0, false}});
        Play(tween, r, c.steps);
    }
}

TEST(Tween, ZeroDurationSetsFromThenTo) {
    Recorder<int> r;
    TTween<int> tween(r.Setter(), 3, 7, 0);
    // A zero duration still sets from on its first update and finishes only on the next.
    Play(tween, r, {{5000, 3, false}, {5016, 7, true}});
}

TEST(Tween, IntValuesAreTruncatedTowardZero) {
    Recorder<int> r;
    TTween<int> down(r.Setter(), 0, -10, 1000);
    // Going to -10 over 1000 ms, 5333 gives -3.33 and 5999 gives -9.99, which are set as -3 and
    // -9.
    Play(down, r, {{5000, 0, false}, {5250, -2, false}, {5333, -3, false}, {5999, -9, false}});
    TTween<int> up(r.Setter(), 0, 10, 1000);
    Play(up, r, {{5000, 0, false}, {5250, 2, false}, {5999, 9, false}});
}

TEST(Tween, IntValuesSaturateAtTheLimits) {
    Recorder<int> r;
    TTween<int> tween(r.Setter(), 0, INT32_MAX, 1000);
    tween.SetEaseType(23);  // overshoots past the end
    ASSERT_FALSE(tween.Update(5000));
    // At 900 of 1000 ms the eased value is held at INT32_MAX and does not wrap.
    ASSERT_FALSE(tween.Update(5900));
    EXPECT_EQ(r.Last(), INT32_MAX);
}

TEST(Tween, FloatValuesAreRoundedToFloat) {
    Recorder<float> r;
    TTween<float> tween(r.Setter(), 0.0f, 1.0f, 3);
    ASSERT_FALSE(tween.Update(5000));
    ASSERT_FALSE(tween.Update(5001));
    // 1 of 3 ms is one third, expected as the double 1/3 rounded to float.
    EXPECT_EQ(r.Last(), static_cast<float>(1.0 / 3.0));
}

TEST(Tween, EaseTypeShapesTheValues) {
    // Half way, types 0, 31 and -5 give the linear 50, type 1 gives 25 and type 2 gives 75, and
    // every type starts at 0 and ends at 100.
    const struct { int type; int value; } kCases[] = {{0, 50}, {1, 25}, {2, 75}, {31, 50}, {-5, 50}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        Recorder<int> r;
        TTween<int> tween(r.Setter(), 0, 100, 1000);
        tween.SetEaseType(c.type);
        Play(tween, r, {{5000, 0, false}, {5500, c.value, false}, {6000, 100, true}});
    }
}

TEST(Tween, RunsAcrossTheClockWrap) {
    Recorder<int> r;
    TTween<int> tween(r.Setter(), 0, 100, 1000);
    // start + 500 and every later step wrap past zero to small values, yet the tween keeps its
    // linear path.
    const uint32_t start = 0xFFFFFFFFu - 499;  // 500 ms before the wrap
    Play(tween, r, {{start, 0, false}, {start + 250, 25, false}, {start + 500, 50, false},
                   {start + 750, 75, false}, {start + 1000, 100, true}});
}

TEST(Tween, DelayRunsAcrossTheClockWrap) {
    Recorder<int> r;
    TTween<int> tween(r.Setter(), 0, 100, 1000, 400);
    const uint32_t first = 0xFFFFFFFFu - 199;
    // Started 200 ms before the wrap: +300 is still in the 400 ms delay, +900 is 500 ms into the
    // play (50), and +1400 ends it.
    Play(tween, r, {{first, 0, false}, {first + 300, 0, false}, {first + 900, 50, false},
                   {first + 1400, 100, true}});
}

}  // namespace
}  // namespace velmora
