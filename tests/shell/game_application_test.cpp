// The message loop against a tick clock the test sets: frames that present
// (in software or through the GPU swap chain) sleep to their tick inside the
// present, but for one that answers a click, a key or the wheel; every frame
// then waits for the next frame's start, ahead of its tick by the time the
// last frames took to draw, or for input, which the next frame then reads at
// once; frames paced by the frame clock do not wait a second time.
#include "shell/game_application.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_swap_chain.h"
#include "platform/sdl/fake_ticks.h"
#include "platform/message_queue.h"
#include "platform/termination_signals.h"
#include "shell/window.h"
#include "window_style.h"

namespace velmora {
namespace {

using platform::testing::FakeTicks;

constexpr uint64_t kMs = 1000000;
constexpr uint64_t kTick1 = 16666667, kTick2 = 33333334, kTick3 = 50000000, kTick4 = 66666667;
constexpr uint64_t kMargin = platform::CFramePacer::kStartMargin;

// Runs one frame per entry of `shows` (true: the frame draws for `drawing`
// ns of the clock, or for its entry of `m_drawings` where it has one, then presents), then quits. A frame presents in software
// unless a present of its own is given. Records when each frame starts,
// whether input still waited then, and when each present begins.
class TestApplication : public CGameApplication {
public:
    TestApplication(FakeTicks& ticks, std::vector<bool> shows, bool freeRun = true, uint64_t drawing = 0,
                    std::function<void()> present = nullptr)
        : CGameApplication(std::make_shared<CFps>([] { return 1000u; }, [](uint32_t) {}), ticks.pacer),
          m_ticks(ticks),
          m_shows(std::move(shows)),
          m_freeRun(freeRun),
          m_drawing(drawing),
          m_present(std::move(present)) {}
    void OnFrame() override {
        platform::MSG message;
        m_inputWaiting.push_back(platform::PeekMessage(&message, nullptr, 0, 0, platform::PM_NOREMOVE));
        m_starts.push_back(m_ticks.now);
        GetFps().SetFreeRun(m_freeRun);
        if (m_frames == m_shows.size()) platform::PostQuitMessage(0);
    }
    void OnRender() override {
        if (m_frames < m_shows.size() && m_shows[m_frames]) {
            m_ticks.now += m_frames < m_drawings.size() ? m_drawings[m_frames] : m_drawing;
            m_presentStarts.push_back(m_ticks.now);
            m_present ? m_present() : GetPacer().WaitForPresent();
        }
        ++m_frames;
    }
    size_t m_frames = 0;
    std::vector<uint64_t> m_drawings;
    std::vector<uint64_t> m_starts, m_presentStarts;
    std::vector<bool> m_inputWaiting;

private:
    FakeTicks& m_ticks;
    std::vector<bool> m_shows;
    bool m_freeRun;
    uint64_t m_drawing;
    std::function<void()> m_present;
};

void DrainMessages() {
    platform::MSG message;
    while (platform::PeekMessage(&message, nullptr, 0, 0, platform::PM_REMOVE)) {
    }
}

// A frame that takes 4 ms to draw starts 4 ms and the margin before its tick
// and presents just before it: not at the tick after the last present, a
// whole period before it is shown.
TEST(GameApplicationTest, EachFrameStartsAheadOfItsTickByItsDrawingTime) {
    DrainMessages();
    FakeTicks ticks;
    ticks.now = 5 * kMs;
    TestApplication application(ticks, {true, true, true}, true, 4 * kMs);
    EXPECT_EQ(application.Run(), 0);
    const uint64_t lead = 4 * kMs + kMargin;
    EXPECT_EQ(application.m_starts, (std::vector<uint64_t>{5 * kMs, kTick2 - lead, kTick3 - lead, kTick4 - lead}));
    EXPECT_EQ(application.m_presentStarts, (std::vector<uint64_t>{9 * kMs, kTick2 - kMargin, kTick3 - kMargin}));
    EXPECT_EQ(ticks.sleeps, (std::vector<uint64_t>{kTick1, kTick2, kTick3})) << "each present sleeps to its tick";
}

// Input that arrives while the loop waits for the next frame's start is read
// by a frame that starts at once. A click, a key or a wheel notch is shown as
// soon as that frame is drawn, and the next frame aims at the tick after it;
// other messages (the mouse's moves among them) leave the frame its tick.
TEST(GameApplicationTest, InputIsReadByAFrameThatStartsWhenItArrives) {
    const struct {
        uint32_t message;
        bool answered;  // the frame that reads it is shown at once
    } cases[] = {{platform::WM_LBUTTONDOWN, true}, {platform::WM_KEYDOWN, true}, {platform::WM_MOUSEWHEEL, true},
                 {platform::WM_MOUSEMOVE, false}, {platform::WM_USER, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        DrainMessages();
        FakeTicks ticks;
        ticks.now = 5 * kMs;
        const uint64_t arrival = kTick1 + 3 * kMs;
        ticks.inputAt = arrival;
        ticks.arrive = [&c] { ASSERT_TRUE(platform::PostMessage(nullptr, c.message, 0, 0)); };
        TestApplication application(ticks, {true, true, true}, true, 4 * kMs);
        EXPECT_EQ(application.Run(), 0);
        ASSERT_GE(application.m_starts.size(), 3u);
        EXPECT_EQ(application.m_starts[1], arrival);
        EXPECT_FALSE(application.m_inputWaiting[1]) << "the input is read before the frame";
        EXPECT_EQ(application.m_presentStarts[1], arrival + 4 * kMs);
        const uint64_t shown = c.answered ? arrival + 4 * kMs : kTick2;
        const uint64_t next = platform::CFramePacer::TickAfter(shown);
        EXPECT_EQ(application.m_starts[2], next - 4 * kMs - kMargin);
        const std::vector<uint64_t> sleeps =
            c.answered ? std::vector<uint64_t>{kTick1, next} : std::vector<uint64_t>{kTick1, kTick2, next};
        EXPECT_EQ(ticks.sleeps, sleeps) << "the other frames' presents sleep to their ticks";
    }
}

// The first frame of a transition costs 40 ms; the frames after it draw for
// the same time each, and a click arrives in the middle of them. On a clock
// that wakes as late as a real one, the presents land on consecutive ticks
// whenever the drawing fits in a period (every other tick when it does not),
// from the frame after the slow one on; the lead forgets the slow frame two
// frames later. The click is read by a frame that starts when it arrives or,
// when a frame is being drawn, right after that frame's present; that frame
// is shown as soon as it is drawn, and the next one at the first tick its
// drawing allows after it.
TEST(GameApplicationTest, FramesPresentAtEveryTickTheirDrawingAllows) {
    constexpr uint64_t kPeriod = kTick1, kLateness = 100000;
    const struct {
        uint64_t drawing, ticksApart;
        bool waitsForTheClick;  // the loop is waiting when it arrives
    } cases[] = {{3 * kMs, 1, true}, {15 * kMs, 1, false}, {20 * kMs, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawing / kMs);
        DrainMessages();
        FakeTicks ticks;
        ticks.now = 5 * kMs;
        ticks.lateness = kLateness;
        const uint64_t arrival = 5 * kPeriod + 5 * kMs;  // two frames after the slow one
        ticks.inputAt = arrival;
        ticks.arrive = [] { ASSERT_TRUE(platform::PostMessage(nullptr, platform::WM_LBUTTONDOWN, 0, 0)); };
        TestApplication application(ticks, std::vector<bool>(10, true), true, c.drawing);
        application.m_drawings = {40 * kMs};
        EXPECT_EQ(application.Run(), 0);

        size_t reader = 0;
        while (application.m_starts[reader] < arrival) ++reader;
        EXPECT_FALSE(application.m_inputWaiting[reader]) << "the click is read by the frame after it";
        ASSERT_EQ(ticks.sleeps.size(), 9u) << "every frame presents, each but the click's at a tick of its own";
        for (size_t i = 1; i < ticks.sleeps.size(); ++i) {
            if (i == reader) continue;  // across the click's frame
            EXPECT_EQ((ticks.sleeps[i] - ticks.sleeps[i - 1] + kPeriod / 2) / kPeriod, c.ticksApart) << "present " << i;
        }
        size_t shown = 0;  // the present the click arrived during, or the first after it
        while (ticks.sleeps[shown] < arrival) ++shown;
        const uint64_t start = c.waitsForTheClick ? arrival : ticks.sleeps[shown] + kLateness;
        EXPECT_EQ(application.m_starts[reader], start);
        EXPECT_EQ(application.m_presentStarts[reader], start + c.drawing) << "shown as soon as it is drawn";
        EXPECT_EQ(ticks.sleeps[reader], platform::CFramePacer::TickAfter(start + 2 * c.drawing));
    }
}

// Frames of 4 ms start ahead of their ticks; the third takes longer and
// misses its tick. A little late, it is shown at once instead of a whole
// period later, and the next frame keeps the next tick; far past its tick, it
// waits for the next one. A frame whose drawing the lead cannot fit keeps to
// every other tick (above).
TEST(GameApplicationTest, AFrameThatMissesItsTickByALittleIsShownAtOnce) {
    const struct {
        uint64_t late;
        std::vector<uint64_t> sleeps;
    } cases[] = {{2 * kMs, {kTick1, kTick2, kTick4}}, {10 * kMs, {kTick1, kTick2, kTick4, 83333334}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.late / kMs);
        DrainMessages();
        FakeTicks ticks;
        ticks.now = 5 * kMs;
        TestApplication application(ticks, {true, true, true, true}, true, 4 * kMs);
        const uint64_t lead = 4 * kMs + kMargin;
        application.m_drawings = {4 * kMs, 4 * kMs, lead + c.late};
        EXPECT_EQ(application.Run(), 0);
        ASSERT_EQ(application.m_starts.size(), 5u);
        EXPECT_EQ(application.m_starts[2], kTick3 - lead) << "the slow frame started ahead of its tick";
        EXPECT_EQ(ticks.sleeps, c.sleeps);
    }
}

TEST(GameApplicationTest, AFrameThatShowsNothingWaitsForTheNextFramesStart) {
    DrainMessages();
    FakeTicks ticks;
    ticks.now = 5 * kMs;
    TestApplication application(ticks, {true, false, false, true});
    EXPECT_EQ(application.Run(), 0);
    EXPECT_EQ(application.m_frames, 5u);
    // The presents sleep to ticks 1 and 4; every frame then waits for the
    // margin before the next tick; the quitting frame finds WM_QUIT waiting
    // and does not wait at all.
    EXPECT_EQ(ticks.sleeps, (std::vector<uint64_t>{kTick1, kTick4}));
    EXPECT_EQ(ticks.waits, (std::vector<uint64_t>{kTick2 - kMargin, kTick3 - kMargin, kTick4 - kMargin,
                                                  83333334 - kMargin}));
}

// A GPU present sleeps to its tick and counts on the same pacer: the loop's
// wait after it ends before the next tick, so a frame that ends late in its
// tick still shows at the next one.
TEST(GameApplicationTest, AGpuPresentSleepsOnlyToItsTick) {
    DrainMessages();
    FakeTicks ticks;
    ticks.now = 5 * kMs;
    std::string error;
    const std::shared_ptr<platform::CGlContext> gl = platform::CGlContext::Create(&error);
    ASSERT_TRUE(gl) << error;
    std::shared_ptr<platform::CGlSwapChain> chain;
    ASSERT_EQ(platform::CGlSwapChain::Create(gl, nullptr, 16, 16, &chain, ticks.pacer), platform::S_OK);
    TestApplication application(ticks, {true, true, false, true}, true, 0,
                                [&] { EXPECT_EQ(chain->Present(1, 0), platform::S_OK); });
    EXPECT_EQ(application.Run(), 0);
    EXPECT_EQ(ticks.sleeps, (std::vector<uint64_t>{kTick1, kTick2, kTick4}));
    EXPECT_EQ(application.m_presentStarts, (std::vector<uint64_t>{5 * kMs, kTick2 - kMargin, kTick4 - kMargin}));
    EXPECT_EQ(ticks.pacer.GetPresentCount(), 3u);
}

TEST(GameApplicationTest, AnEventEndsTheWaitAndTheNextFrameRunsAtOnce) {
    DrainMessages();
    FakeTicks ticks;
    ticks.now = 5 * kMs;
    ticks.eventWaits = true;  // input arrives during every wait
    TestApplication application(ticks, {false, false, false});
    EXPECT_EQ(application.Run(), 0);
    EXPECT_EQ(application.m_frames, 4u);
    EXPECT_EQ(ticks.waits.size(), 3u);
    EXPECT_EQ(ticks.now, 5 * kMs) << "no wait lasted to its end";
}

TEST(GameApplicationTest, FramesPacedByTheFrameClockDoNotWaitAgain) {
    DrainMessages();
    FakeTicks ticks;
    ticks.now = 5 * kMs;
    TestApplication application(ticks, {false, false}, false);  // a full-window movie plays
    EXPECT_EQ(application.Run(), 0);
    EXPECT_TRUE(ticks.waits.empty());
}

// A window flooded with messages: each one it handles takes 4 ms of the
// clock and posts the next, as another client resizing it back to back
// would, until 100 were handled; a termination request, or the quit that
// a close posts after its saves, comes at one of them.
class CFloodedWindow : public CWindow {
public:
    CFloodedWindow(FakeTicks& ticks, size_t requestAt, size_t quitAt)
        : m_ticks(ticks), m_requestAt(requestAt), m_quitAt(quitAt) {}
    bool WindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message != platform::WM_USER) return CWindow::WindowProc(window, message, wParam, lParam, result);
        m_ticks.now += 4 * kMs;
        if (++m_handled == m_requestAt) platform::RequestTermination();
        if (m_handled == m_quitAt) platform::PostQuitMessage(0);
        if (m_handled < kFlood) platform::PostMessage(window, platform::WM_USER, 0, 0);
        return false;
    }
    static constexpr size_t kFlood = 100;
    size_t m_handled = 0;

private:
    FakeTicks& m_ticks;
    size_t m_requestAt, m_quitAt;
};

// Its frames: how many messages were handled before each, and which took the request.
class CFloodedApplication : public CGameApplication {
public:
    CFloodedApplication(FakeTicks& ticks, CFloodedWindow& window)
        : CGameApplication(std::make_shared<CFps>([] { return 1000u; }, [](uint32_t) {}), ticks.pacer),
          m_window(window) {}
    void OnFrame() override {
        m_handled.push_back(m_window.m_handled);
        if (platform::TakeTerminationRequest()) m_took = m_window.m_handled;
        GetFps().SetFreeRun(true);
        if (m_window.m_handled == CFloodedWindow::kFlood) platform::PostQuitMessage(0);
    }
    void OnRender() override {}
    std::vector<size_t> m_handled;
    size_t m_took = 0;

private:
    CFloodedWindow& m_window;
};

// The messages between two frames are handled for kMessageTime at most, and
// until a termination request waits: the frames, and the close that a frame
// takes the request for, come while the flood goes on. The quit still ends
// the loop at once: no frame runs after the close.
TEST(GameApplicationTest, AFloodOfMessagesHoldsNeitherTheFramesNorATerminationRequest) {
    const size_t kBatch = CGameApplication::kMessageTime / (4 * kMs) + 1;  // messages handled in that time
    const struct {
        const char* name;
        size_t requestAt, quitAt;  // 0: none
    } kCases[] = {{"a flood", 0, 0}, {"a termination request amid it", 20, 0}, {"a quit amid it", 0, 20}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto play = [&] {
            DrainMessages();
            FakeTicks ticks;
            ticks.now = 5 * kMs;
            CFloodedWindow window(ticks, c.requestAt, c.quitAt);
            EXPECT_FALSE(window.Create(0, 0, 64, 48, nullptr, "Flooded", "", kFramedStyle, platform::SW_SHOWNORMAL,
                                       nullptr));
            EXPECT_TRUE(platform::PostMessage(window.GetHandle(), platform::WM_USER, 0, 0));
            CFloodedApplication application(ticks, window);
            EXPECT_EQ(application.Run(), 0);
            EXPECT_GE(application.m_handled.size(), 2u);
            for (size_t i = 1; i < application.m_handled.size(); ++i)
                EXPECT_LE(application.m_handled[i] - application.m_handled[i - 1], kBatch) << "frame " << i;
            EXPECT_EQ(application.m_took, c.requestAt) << "the first frame after the request takes it";
            if (c.quitAt != 0 && !application.m_handled.empty()) {
                EXPECT_LT(application.m_handled.back(), c.quitAt) << "a frame ran after the quit";
            }
            window.Destroy();
            DrainMessages();
            return ::testing::Test::HasFailure() ? 1 : 0;
        };
        // The game is ending from a request on: that case runs in a child.
        if (c.requestAt != 0) {
            EXPECT_EQ(RunInFreshChild(play), "exit 0");
        } else {
            play();
        }
    }
}

}  // namespace
}  // namespace velmora
