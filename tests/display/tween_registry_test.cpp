/*
 * Checks the process-wide tween registry: RegisterTween takes ownership and returns an id,
 * UpdateTweens advances every registered tween with a millisecond clock and deletes those that
 * finish, and StopTween, FinishTween and FindTween act by id. Ids come from a counter that neither
 * deletion nor ClearGlobalTweens resets, so most tests compare ids with one another, and the test
 * that needs their absolute values runs in a child process. Callbacks that register, stop or
 * delete tweens while the registry is walking or clearing are covered too.
 */
#include "display/tween_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "display/fake_tween.h"
#include "resources/globals.h"

namespace velmora {
namespace {

using test::FakeTween;
using test::Recorder;
using Log = std::vector<std::string>;

class TweenRegistry : public testing::Test {
protected:
    // The registry is global, so each test starts and ends with no tween, though the id counter
    // carries over between tests.
    void SetUp() override { ClearGlobalTweens(); }
    void TearDown() override { ClearGlobalTweens(); }

    // A linear int tween, registered; its on-finish calls are counted in *finishes.
    uint32_t Linear(Recorder<int>& r, int from, int to, int duration, int* finishes = nullptr) {
        auto tween = std::make_unique<TTween<int>>(r.Setter(), from, to, duration);
        // The lambda holds the raw pointer, so the counter must outlive the tween.
        if (finishes) tween->SetOnFinish([finishes] { ++*finishes; });
        return RegisterTween(std::move(tween));
    }
};

// Runs in a fresh copy of the test program, so no earlier test has used ids.
TEST_F(TweenRegistry, IdsStartAtOne) {
    // The threadsafe style re-runs the test program for the child, so the child's registry has
    // issued no id yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Recorder<int> r;
            const uint32_t first = Linear(r, 0, 1, 10);
            const uint32_t second = Linear(r, 0, 1, 10);
            std::exit(first == 1 && second == 2 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(TweenRegistry, IdsAreNeverReused) {
    Recorder<int> r;
    // With duration 0, the first update (1000) sets from and the second (1016) sets to and
    // finishes, so the tween is deleted.
    const uint32_t first = Linear(r, 0, 1, 0);
    UpdateTweens(1000);
    UpdateTweens(1016);
    ASSERT_EQ(FindTween(first), nullptr);
    EXPECT_EQ(Linear(r, 0, 1, 0), first + 1);
    ClearGlobalTweens();
    // Clearing deletes tweens but keeps counting ids.
    EXPECT_EQ(Linear(r, 0, 1, 0), first + 2);
}

TEST_F(TweenRegistry, AdvancesAndDeletesFinishedTweens) {
    Recorder<int> r;
    const uint32_t id = Linear(r, 0, 100, 1000);
    ITween* tween = FindTween(id);
    ASSERT_NE(tween, nullptr);
    // The first update starts the clock at 5000 and sets 0; 5500 is half of 1000 ms, giving 50;
    // 6000 sets 100, finishes and deletes the tween in the same call.
    UpdateTweens(5000);
    UpdateTweens(5500);
    EXPECT_EQ(FindTween(id), tween);
    UpdateTweens(6000);
    EXPECT_EQ(r.values, (std::vector<int>{0, 50, 100}));
    EXPECT_EQ(FindTween(id), nullptr);
}

TEST_F(TweenRegistry, TweenRegisteredDuringUpdateWaitsForTheNextFrame) {
    Recorder<int> first, second;
    uint32_t secondId = kNoTween;
    ITween* found = nullptr;
    auto tween = std::make_unique<TTween<int>>(first.Setter(), 0, 10, 100);
    tween->SetOnFinish([&] {
        EXPECT_TRUE(g_tweenUpdating);
        // Registered in the middle of the walk, it gets the next id and is findable at once, but
        // this update does not advance it.
        secondId = Linear(second, 5, 50, 100);
        found = FindTween(secondId);
    });
    const uint32_t firstId = RegisterTween(std::move(tween));
    UpdateTweens(1000);
    UpdateTweens(1100);
    EXPECT_FALSE(g_tweenUpdating);
    EXPECT_EQ(secondId, firstId + 1);
    EXPECT_NE(found, nullptr);
    EXPECT_TRUE(second.values.empty());
    EXPECT_EQ(FindTween(secondId), found);
    // Its first update is here, so its clock starts at 1116 and it sets its from value, 5.
    UpdateTweens(1116);
    EXPECT_EQ(second.values, (std::vector<int>{5}));
}

TEST_F(TweenRegistry, StoppedTweenLeavesAtTheNextUpdate) {
    Recorder<int> r;
    int finishes = 0;
    const uint32_t id = Linear(r, 0, 100, 1000, &finishes);
    UpdateTweens(5000);
    // Stopping only marks the tween, and it stays findable until the next update removes it.
    StopTween(id);
    EXPECT_NE(FindTween(id), nullptr);
    FinishTween(id);  // a stopped tween is not finished any more
    UpdateTweens(5500);
    EXPECT_EQ(FindTween(id), nullptr);
    EXPECT_EQ(r.values, (std::vector<int>{0}));
    EXPECT_EQ(finishes, 0);
}

TEST_F(TweenRegistry, FinishSetsTheFinalValueAtOnce) {
    Recorder<int> r;
    int finishes = 0;
    const uint32_t id = Linear(r, 0, 100, 1000, &finishes);
    // Before any update, finishing sets the to value and calls on-finish once, and the next update
    // removes it without a second call.
    FinishTween(id);
    EXPECT_EQ(r.values, (std::vector<int>{100}));
    EXPECT_EQ(finishes, 1);
    UpdateTweens(5000);
    EXPECT_EQ(FindTween(id), nullptr);
    EXPECT_EQ(finishes, 1);
}

TEST_F(TweenRegistry, UnknownIdsAreIgnored) {
    Recorder<int> r;
    const uint32_t id = Linear(r, 0, 100, 1000);
    for (uint32_t unknown : {kNoTween, id + 1, 0xFFFFFFFFu}) {
        StopTween(unknown);
        FinishTween(unknown);
        EXPECT_EQ(FindTween(unknown), nullptr);
    }
    UpdateTweens(5000);
    UpdateTweens(5500);
    // 5000 starts the clock and 5500 is half way, so 50 shows the unknown ids left the real tween
    // untouched.
    EXPECT_EQ(r.Last(), 50);
}

// Deleting a finished tween releases what its functions hold; an owner
// released so stops its other tweens while the registry is still walking.
TEST_F(TweenRegistry, DeletedTweenMayStopOthers) {
    Log log;
    std::vector<uint32_t> ids;
    for (const char* name : {"a", "b", "c", "d"}) {
        ids.push_back(RegisterTween(std::make_unique<FakeTween>(log, name, 3)));
    }
    auto closer = std::make_unique<FakeTween>(log, "closer");
    closer->onDelete = [&] {
        for (uint32_t id : ids) StopTween(id);
    };
    RegisterTween(std::move(closer));
    // After two updates none of the four is findable, so the stops issued from closer's onDelete
    // were honoured.
    UpdateTweens(1);
    UpdateTweens(2);
    for (uint32_t id : ids) EXPECT_EQ(FindTween(id), nullptr);
}

TEST_F(TweenRegistry, ClearDeletesEveryTween) {
    Log log;
    auto a = std::make_unique<FakeTween>(log, "a", 5);
    a->onDelete = [&] { RegisterTween(std::make_unique<FakeTween>(log, "late")); };
    const uint32_t aId = RegisterTween(std::move(a));
    const uint32_t bId = RegisterTween(std::make_unique<FakeTween>(log, "b", 5));
    ClearGlobalTweens();
    EXPECT_EQ(FindTween(aId), nullptr);
    EXPECT_EQ(FindTween(bId), nullptr);
    EXPECT_EQ(FindTween(bId + 1), nullptr);  // registered while clearing, cleared too
    // Exactly once: clearing removed the late tween without deleting it twice.
    EXPECT_EQ(std::count(log.begin(), log.end(), "late deleted"), 1);
}

TEST_F(TweenRegistry, ReleasedWithTheProcessGlobals) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // This runs in a child so that releasing the process globals leaves the rest of the test
    // program intact, and the log must hold only the deletion of a.
    EXPECT_EXIT(
        {
            Log log;
            const uint32_t id = RegisterTween(std::make_unique<FakeTween>(log, "a", 5));
            ReleaseProcessGlobals();
            std::exit(FindTween(id) == nullptr && log == Log{"a deleted"} ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velmora
