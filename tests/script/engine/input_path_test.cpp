// A booted game on a real (headless) game window: clicks and keys end waits,
// and a clicked stage layer moves the script.
#include "input_path_fixture.h"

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

}  // namespace
}  // namespace velmora::test
