/*
 * Tests CTweenQueue, which runs its tweens one at a time in push order. Update takes the current
 * time, advances the front tween, and returns true once no tween remains. A tween that ends in a
 * frame hands over to the next one in that same frame. Stop drops every tween without final
 * values, while Finish applies each final value and on-finish in order. FakeTween logs its
 * updates, finishes and deletion, and Recorder collects the values a setter receives.
 */
#include "display/tween_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/fake_tween.h"

namespace velmora {
namespace {

using test::FakeTween;
using test::Recorder;
using Log = std::vector<std::string>;

TEST(TweenQueue, EmptyQueueIsFinished) {
    CTweenQueue queue;
    EXPECT_TRUE(queue.Update(1000));
}

TEST(TweenQueue, RunsTweensOneAfterTheOther) {
    Recorder<int> a, b;
    CTweenQueue queue;
    // The arguments are the setter, the start value, the end value and the duration.
    queue.Push(std::make_unique<TTween<int>>(a.Setter(), 0, 10, 100));
    queue.Push(std::make_unique<TTween<int>>(b.Setter(), 0, 20, 100));
    EXPECT_FALSE(queue.Update(1000));
    EXPECT_FALSE(queue.Update(1050));
    EXPECT_TRUE(b.values.empty());
    // At 1100, a reaches 10 and ends, and b then starts from 1100 with its value 0.
    EXPECT_FALSE(queue.Update(1100));  // a ends; b starts in the same frame
    EXPECT_EQ(a.values, (std::vector<int>{0, 5, 10}));
    EXPECT_EQ(b.values, (std::vector<int>{0}));
    EXPECT_FALSE(queue.Update(1150));
    EXPECT_TRUE(queue.Update(1200));
    // The 10 comes from halfway through b, at 1150.
    EXPECT_EQ(b.values, (std::vector<int>{0, 0 + 10, 20}));
}

TEST(TweenQueue, SeveralTweensCanEndInOneFrame) {
    Log log;
    CTweenQueue queue;
    queue.Push(std::make_unique<FakeTween>(log, "a", 2));
    // a runs through the update at 1; b and c, given no third argument, end on their first update.
    queue.Push(std::make_unique<FakeTween>(log, "b"));
    queue.Push(std::make_unique<FakeTween>(log, "c"));
    EXPECT_FALSE(queue.Update(1));
    EXPECT_TRUE(queue.Update(2));
    // At time 2, a ends, and b and c each start and end within that same Update call.
    EXPECT_EQ(log, (Log{"a update 1", "a update 2", "a deleted", "b update 2", "b deleted", "c update 2",
                        "c deleted"}));
}

TEST(TweenQueue, StopDropsEveryTweenWithoutFinalValues) {
    Recorder<int> a, b;
    int finishes = 0;
    CTweenQueue queue;
    auto first = std::make_unique<TTween<int>>(a.Setter(), 0, 10, 100);
    first->SetOnFinish([&] { ++finishes; });
    queue.Push(std::move(first));
    queue.Push(std::make_unique<TTween<int>>(b.Setter(), 0, 20, 100));
    ASSERT_FALSE(queue.Update(1000));
    queue.Stop();
    // After Stop the next Update finds nothing left. a keeps only its first value, b never starts,
    // and a's on-finish never runs.
    EXPECT_TRUE(queue.Update(1050));
    EXPECT_EQ(a.values, (std::vector<int>{0}));
    EXPECT_TRUE(b.values.empty());
    EXPECT_EQ(finishes, 0);
}

TEST(TweenQueue, FinishSetsEveryFinalValueInOrder) {
    Log log;
    Recorder<int> a, b;
    CTweenQueue queue;
    auto first = std::make_unique<TTween<int>>(a.Setter(), 0, 10, 100);
    first->SetOnFinish([&] { log.push_back("a finished"); });
    auto second = std::make_unique<TTween<int>>(b.Setter(), 0, 20, 100);
    second->SetOnFinish([&] { log.push_back("b finished"); });
    queue.Push(std::move(first));
    queue.Push(std::move(second));
    ASSERT_FALSE(queue.Update(1000));
    queue.Finish();
    EXPECT_EQ(a.Last(), 10);
    // b never started, so the only value it got is its final 20.
    EXPECT_EQ(b.values, (std::vector<int>{20}));
    EXPECT_EQ(log, (Log{"a finished", "b finished"}));
    EXPECT_TRUE(queue.Update(1050));
}

// The on-finish of a queued tween may end the queue it runs in (a layer
// deleted at the end of its tween stops every tween of the layer).
TEST(TweenQueue, OnFinishMayFinishItsOwnQueue) {
    Log log;
    CTweenQueue queue;
    auto a = std::make_unique<FakeTween>(log, "a");
    a->onFinish = [&] { queue.Finish(); };
    queue.Push(std::move(a));
    queue.Push(std::make_unique<FakeTween>(log, "b", 5));
    queue.Push(std::make_unique<FakeTween>(log, "c", 5));
    EXPECT_TRUE(queue.Update(7));
    // a is deleted last, after the queue has finished b and c, so a stays alive while its own
    // on-finish runs.
    EXPECT_EQ(log, (Log{"a update 7", "a finish", "b finish", "b deleted", "c finish", "c deleted",
                        "a deleted"}));
}

TEST(TweenQueue, SetterMayStopItsOwnQueue) {
    CTweenQueue queue;
    bool stop = false;
    Recorder<int> b;
    // The setter calls Stop from inside the running tween's update.
    queue.Push(std::make_unique<TTween<int>>([&](int v) { if (stop) queue.Stop(); }, 0, 10, 100));
    queue.Push(std::make_unique<TTween<int>>(b.Setter(), 0, 20, 100));
    ASSERT_FALSE(queue.Update(1000));
    stop = true;
    EXPECT_FALSE(queue.Update(1050));  // the running tween ends with this frame
    EXPECT_TRUE(queue.Update(1066));
    // Stop dropped b before it ever got a value.
    EXPECT_TRUE(b.values.empty());
}

TEST(TweenQueue, DeletesWhatIsStillQueued) {
    Log log;
    {
        CTweenQueue queue;
        queue.Push(std::make_unique<FakeTween>(log, "a", 3));
        queue.Push(std::make_unique<FakeTween>(log, "b"));
        ASSERT_FALSE(queue.Update(1));
    }
    // The destructor deletes the tweens still queued, in queue order.
    EXPECT_EQ(log, (Log{"a update 1", "a deleted", "b deleted"}));
}

}  // namespace
}  // namespace velmora
