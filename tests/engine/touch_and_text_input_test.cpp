// Touch on the game window drives the script's waits, and the long press
// turns auto mode on only in a click wait; the "ime" text input goes a frame
// after Enter.
#include "input_path_fixture.h"
#include "platform/imm.h"
#include "platform/touch.h"
#include "shell/ime/ime.h"
#include "shell/velmora_touch.h"

namespace velmora::test {
namespace {

class TouchPathTest : public InputPathTest {
protected:
    // The constructor makes the platform report a touch device and the destructor turns that off
    // again, so the setting lasts only for one test; this is why s.windowstouch reads 1 after
    // boot.
    TouchPathTest() { platform::ForceTouchDevice(true); }
    ~TouchPathTest() override { platform::ForceTouchDevice(false); }

    // The engine on the window, its touch clock the test's frame time.
    bool OpenWithTouch() {
        if (!Open()) return false;
        // The touch object reads the fixture's m_now as its clock, so long-press timing follows
        // the frames the test runs rather than the wall clock.
        Engine().GetTouch().SetClock([this] { return m_now; });
        return true;
    }
    // A new engine on the same window, for the next case of a table.
    void Reopen() {
        // The old engine goes before the new one is built on the same window; the clock is set
        // again because the touch object belongs to the new engine.
        ResetEngine();
        m_engine = std::make_unique<CVelmora>(&m_window);
        Engine().GetTouch().SetClock([this] { return m_now; });
    }
    void PushFinger(uint32_t type, int32_t x, int32_t y) {
        // Window pixels are turned into the 0 to 1 fractions a finger event carries (x = kWidth /
        // 2 gives 0.5); finger id 42 is fixed so each down and up pair form one finger.
        platform::testing::PushFinger(m_window.GetHandle(), type, 42, static_cast<float>(x) / kWidth,
                                      static_cast<float>(y) / kHeight);
    }
    // A finger held still for 1.2 s, then lifted; true when code 143 was pressed in any frame.
    bool HoldStill() {
        bool longPress = false;
        PushFinger(SDL_FINGERDOWN, 100, 100);
        // 80 frames of 16 ms is 1280 ms, past the 1.2 s hold; the press is checked in every frame
        // and OR-ed in, because a press seen in one frame need not still show in the last.
        for (int frame = 0; frame < 80; ++frame) {  // 80 frames of 16 ms
            Frame();
            longPress = longPress || Engine().GetInput().IsPressed(CVelmoraTouch::kLongPress);
        }
        PushFinger(SDL_FINGERUP, 100, 100);
        // The frames after the lift let the touch handler finish the gesture before the caller
        // checks auto mode.
        Frames(3);
        return longPress;
    }
};

TEST_F(TouchPathTest, ATapEndsAClickWait) {
    ASSERT_TRUE(OpenWithTouch());
    Write("main.iet", "[m1]\n@\n[m2]\n[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    EXPECT_EQ(Variables().GetInt("s.windowstouch"), 1);
    // One frame runs [m1] and stops at the "@" click wait.
    Frame();
    ASSERT_EQ(Engine().GetCaret().m_status, kStateClickWait);
    // Clears the earlier log, so the check below sees only what the tap caused.
    NewLog();
    PushFinger(SDL_FINGERDOWN, 160, 120);
    PushFinger(SDL_FINGERUP, 160, 120);
    // A down and an up at the same point make a tap; the frames after them let it end the wait,
    // run [m2] and reach [stop].
    Frames(3);
    const std::string log = NewLog();
    EXPECT_NE(log.find("[m2]"), std::string::npos) << log;
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
}

TEST_F(TouchPathTest, AHeldFingerTurnsAutoModeOnOnlyInAClickWaitWhereItIsAllowed) {
    ASSERT_TRUE(OpenWithTouch());
    const struct {
        const char* name;
        const char* script;
        bool allowed;
        bool autoMode;
    } kCases[] = {
        {"click wait, auto mode allowed", "@\n[stop]\n", true, true},
        {"click wait, auto mode not allowed", "@\n[stop]\n", false, false},
        {"timed wait", "[wait time=5000]\n[stop]\n", true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh engine, so auto mode left on by an earlier case does not carry
        // over.
        Reopen();
        Write("main.iet", c.script);
        ASSERT_FALSE(Engine().Boot(false));
        // Set after boot but before the frame that enters the wait, which is where the long-press
        // watch is turned on or off.
        Engine().SetAutoModeAllowed(c.allowed);
        Frame();
        EXPECT_NE(Engine().GetCaret().m_status, kStateRun);
        EXPECT_EQ(Engine().GetTouch().IsLongPressEnabled(), c.autoMode);
        // In the timed wait, or where auto mode is not allowed, the watch stays off, no long-press
        // code is pressed and auto mode stays off; s.status.automode mirrors it as 1 or 0.
        EXPECT_EQ(HoldStill(), c.autoMode);
        EXPECT_EQ(Engine().IsAutoMode(), c.autoMode);
        EXPECT_EQ(Variables().GetInt("s.status.automode"), c.autoMode ? 1 : 0);
    }
}

TEST_F(TouchPathTest, AReturnIntoAClickWaitWatchesForTheLongPressAgain) {
    ASSERT_TRUE(OpenWithTouch());
    Write("main.iet", "@\n[stop]\n*sub\n[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Engine().SetAutoModeAllowed(true);
    Frame();
    EXPECT_TRUE(Engine().GetTouch().IsLongPressEnabled());
    // The call leaves the click wait; the sub's [stop] then turns the long-press watch off.
    ASSERT_FALSE(Engine().Call("", "sub"));  // as the right-click script is called from a wait
    Frame();
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
    EXPECT_FALSE(Engine().GetTouch().IsLongPressEnabled());
    // Return restores the click wait together with its long-press watch.
    ASSERT_FALSE(Engine().Return());
    EXPECT_EQ(Engine().GetCaret().m_status, kStateClickWait);
    EXPECT_TRUE(Engine().GetTouch().IsLongPressEnabled());
}

TEST_F(TouchPathTest, TheDialogsEndResumesSuspendedTouch) {
    ASSERT_TRUE(OpenWithTouch());
    Write("main.iet", "[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Engine().GetTouch().SetSuspended(true);
    // Any closing of a dialog lifts the touch suspension, whatever result it carries.
    Engine().OnDialogClosed(1, "");
    EXPECT_FALSE(Engine().GetTouch().IsSuspended());
}

TEST_F(InputPathTest, EnterEndsTextInputAndItsObjectGoesAtTheNextFrame) {
    ASSERT_TRUE(Open());
    Write("main.iet", "[m1]\n[stop]\n");
    ASSERT_FALSE(Engine().Boot(false));
    Frame();
    // SetStatus keeps the stopped state as the previous one, and OnTextInputClosed brings it back
    // after Enter.
    Engine().GetCaret().SetStatus(kStateWait);  // as the "ime" tag leaves it
    auto ime = std::make_unique<CIme>();
    auto layer = std::make_shared<CLinkableTextLayer>(nullptr, nullptr);
    ime->SetOnChange([this](const std::string& text) { Engine().SetVariableFromUtf8("name", text); });
    // Enter only reports the close to the engine; the IME object is kept until the next frame
    // begins, so the handler does not delete the object it is running in.
    ime->SetOnEnter([this] { Engine().OnTextInputClosed(); });
    ASSERT_FALSE(ime->Enable(layer, ""));
    Engine().SetIme(std::move(ime));
    EXPECT_TRUE(SDL_IsTextInputActive());

    // The text event goes through the change callback, which stores the text in "name" as UTF-8.
    platform::testing::PushText(m_window.GetHandle(), SDL_TEXTINPUT, "名無");
    platform::testing::PumpAndDispatch();
    EXPECT_EQ(Variables().GetString("name"), "名無");
    PushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN);
    platform::testing::PumpAndDispatch();
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped) << "the previous state is back";
    EXPECT_NE(Engine().GetIme(), nullptr) << "not deleted inside its own Enter handling";
    Frame();
    EXPECT_EQ(Engine().GetIme(), nullptr) << "deleted when the next frame began";
    EXPECT_FALSE(SDL_IsTextInputActive());
}

}  // namespace
}  // namespace velmora::test
