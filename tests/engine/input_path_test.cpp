// A booted game on a real (headless) game window: clicks and keys end waits,
// and a clicked stage layer moves the script.
#include "input_path_fixture.h"

#include <functional>

#include "platform/frame_pacer.h"
#include "shell/game_application.h"

namespace velmora::test {
namespace {

TEST_F(InputPathTest, ClicksAndKeysEndClickWaitsAndAClickedLayerMovesTheScript) {
    ASSERT_TRUE(Open());
    Write("main.iet", "[m1]\n@\n[m2]\n@\n[m3]\n[stop]\n[m4]\n*clicked\n[m5]\n[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Frame();
    EXPECT_EQ(Engine().GetCaret().m_status, kStateClickWait);
    EXPECT_NE(NewLog().find("[m1]"), std::string::npos);
    Frames(3);  // nothing happens by itself
    EXPECT_EQ(NewLog().find("[m2]"), std::string::npos);

    Click(kWidth / 2, kHeight / 2);
    Frame();
    std::string log = NewLog();
    EXPECT_NE(log.find("[m2]"), std::string::npos) << "a click ends the first wait\n" << log;
    EXPECT_EQ(log.find("[m3]"), std::string::npos) << "and only that one\n" << log;
    EXPECT_EQ(Engine().GetCaret().m_status, kStateClickWait);

    Tap(SDL_SCANCODE_RETURN, SDLK_RETURN);
    Frame();
    log = NewLog();
    EXPECT_NE(log.find("[m3]"), std::string::npos) << "Enter ends the second wait\n" << log;
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);

    // A button layer whose click raises an event block that jumps to *clicked.
    CScriptBlock event("setonclick", 0);
    event.SetAttributes({{"label", "clicked"}});
    const auto button = AddButton("button", 200.0f, 100.0f);
    button->SetHandler(ILayer::kEventClick,
                       [this, event] { Engine().RaiseEvent(ILayer::kEventClick, false, event); });
    Click(20, 20);  // beside the button: nothing
    Frames(2);
    EXPECT_EQ(NewLog().find("[m5]"), std::string::npos);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);

    Click(210, 110);
    Frames(2);
    log = NewLog();
    EXPECT_NE(log.find("[m5]"), std::string::npos) << "the button's click jumps to its label\n" << log;
    EXPECT_EQ(log.find("[m4]"), std::string::npos) << log;
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
}

// The real message loop over the engine: with power saving, frames that draw
// nothing wait for the next tick or the next event, and the click still gets through.
class ClickWaitLoop : public CGameApplication {
public:
    ClickWaitLoop(std::function<void(bool)> press, CVelmora& engine) : m_press(std::move(press)), m_engine(engine) {}
    void OnFrame() override {
        GetFps().SetFreeRun(true);
        m_engine.Update(GetFps().GetNow());
        ++m_frames;
        const uint64_t presents = platform::GetFramePacer().GetPresentCount();
        if (m_frames == 10) m_idlePresents = presents;
        if (m_frames == 20) {
            m_restingPresents = presents - m_idlePresents;
            m_press(true);
        }
        if (m_frames == 21) m_press(false);
        if (m_frames > 21 && m_clickFrames == 0 && m_engine.GetCaret().m_status != kStateClickWait)
            m_clickFrames = m_frames - 20;
        if (m_clickFrames != 0 || m_frames == 300) platform::PostQuitMessage(0);
    }
    void OnRender() override { m_engine.RenderStage(); }

    std::function<void(bool)> m_press;  // queues a press or release at the window's centre
    CVelmora& m_engine;
    int m_frames = 0;
    int m_clickFrames = 0;  // frames from the press to the end of the wait
    uint64_t m_idlePresents = 0, m_restingPresents = 0;
};

TEST_F(InputPathTest, APowerSavingClickWaitSleepsYetEndsOnTheFirstClick) {
    CDynamicVariables::GetInstance()->SetInt("ini.PowerSaving", 1);
    ASSERT_TRUE(Open());
    Write("main.iet", "[m1]\n@\n[m2]\n[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    MoveMouse(kWidth / 2, kHeight / 2);
    ClickWaitLoop loop([this](bool down) { PushButton(down, kWidth / 2, kHeight / 2); }, Engine());
    EXPECT_EQ(loop.Run(), 0);
    EXPECT_EQ(Engine().GetStage().GetPowerSaving(), 1);
    EXPECT_EQ(loop.m_restingPresents, 0u) << "a scene at rest is not presented again";
    EXPECT_GE(loop.m_clickFrames, 2) << "the release comes a frame after the press";
    EXPECT_LE(loop.m_clickFrames, 3);
    EXPECT_NE(NewLog().find("[m2]"), std::string::npos);
}

}  // namespace
}  // namespace velmora::test
