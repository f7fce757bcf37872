// The message loop against a tick clock the test sets: frames that present
// (in software or through the GPU swap chain) sleep to the next tick inside
// the present, frames that present nothing wait for the next tick or an
// event, and frames paced by the frame clock do not wait a second time.
#include "shell/game_application.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gl/gl_context.h"
#include "platform/gl/gl_swap_chain.h"
#include "platform/sdl/fake_ticks.h"
#include "platform/message_queue.h"

namespace velmora {
namespace {

using platform::testing::FakeTicks;

// Runs one frame per entry of `shows` (true: the frame presents), then quits.
// A frame presents in software unless a present of its own is given.
class TestApplication : public CGameApplication {
public:
    TestApplication(FakeTicks& ticks, std::vector<bool> shows, bool freeRun = true,
                    std::function<void()> present = nullptr)
        : CGameApplication(std::make_shared<CFps>([] { return 1000u; }, [](uint32_t) {}), ticks.pacer),
          m_shows(std::move(shows)),
          m_freeRun(freeRun),
          m_present(std::move(present)) {}
    void OnFrame() override {
        GetFps().SetFreeRun(m_freeRun);
        if (m_frames == m_shows.size()) platform::PostQuitMessage(0);
    }
    void OnRender() override {
        if (m_frames < m_shows.size() && m_shows[m_frames]) m_present ? m_present() : GetPacer().WaitForPresent();
        ++m_frames;
    }
    size_t m_frames = 0;

private:
    std::vector<bool> m_shows;
    bool m_freeRun;
    std::function<void()> m_present;
};

void DrainMessages() {
    platform::MSG message;
    while (platform::PeekMessage(&message, nullptr, 0, 0, platform::PM_REMOVE)) {
    }
}

TEST(GameApplicationTest, AFrameThatShowsNothingWaitsForTheNextTick) {
    DrainMessages();
    FakeTicks ticks;
    ticks.now = 5000000;
    TestApplication application(ticks, {true, false, false, true});
    EXPECT_EQ(application.Run(), 0);
    EXPECT_EQ(application.m_frames, 5u);
    // The presents sleep to ticks 1 and 4; the idle frames wait for ticks 2 and 3;
    // the quitting frame finds WM_QUIT waiting and does not wait at all.
    EXPECT_EQ(ticks.sleeps, (std::vector<uint64_t>{16666667, 66666667}));
    EXPECT_EQ(ticks.waits, (std::vector<uint64_t>{33333334, 50000000}));
}

// A GPU present sleeps to the tick and counts on the same pacer: the loop
// must not wait for another tick after it, or a frame that ends late in its
// tick would take two.
TEST(GameApplicationTest, AGpuPresentIsTheFramesOnlyWait) {
    DrainMessages();
    FakeTicks ticks;
    ticks.now = 5000000;
    std::string error;
    const std::shared_ptr<platform::CGlContext> gl = platform::CGlContext::Create(&error);
    ASSERT_TRUE(gl) << error;
    std::shared_ptr<platform::CGlSwapChain> chain;
    ASSERT_EQ(platform::CGlSwapChain::Create(gl, nullptr, 16, 16, &chain, ticks.pacer), platform::S_OK);
    TestApplication application(ticks, {true, true, false, true}, true,
                                [&] { EXPECT_EQ(chain->Present(1, 0), platform::S_OK); });
    EXPECT_EQ(application.Run(), 0);
    EXPECT_EQ(ticks.sleeps, (std::vector<uint64_t>{16666667, 33333334, 66666667}));
    EXPECT_EQ(ticks.waits, std::vector<uint64_t>{50000000}) << "only the frame that presented nothing waits";
    EXPECT_EQ(ticks.pacer.GetPresentCount(), 3u);
}

TEST(GameApplicationTest, AnEventEndsTheIdleWaitAndTheNextFrameRunsAtOnce) {
    DrainMessages();
    FakeTicks ticks;
    ticks.now = 5000000;
    ticks.eventWaits = true;  // input arrives during every wait
    TestApplication application(ticks, {false, false, false});
    EXPECT_EQ(application.Run(), 0);
    EXPECT_EQ(application.m_frames, 4u);
    EXPECT_EQ(ticks.waits, (std::vector<uint64_t>(3, 16666667)));
    EXPECT_EQ(ticks.now, 5000000u) << "no wait lasted to its tick";
}

TEST(GameApplicationTest, FramesPacedByTheFrameClockDoNotWaitAgain) {
    DrainMessages();
    FakeTicks ticks;
    ticks.now = 5000000;
    TestApplication application(ticks, {false, false}, false);  // a full-window movie plays
    EXPECT_EQ(application.Run(), 0);
    EXPECT_TRUE(ticks.waits.empty());
}

}  // namespace
}  // namespace velmora
