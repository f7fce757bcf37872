// Keyboard, mouse and game-controller input, frame by frame with injected
// SDL events and frame times chosen by the test.
#include "shell/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "input_fixture.h"
#include "platform/cursor.h"
#include "platform/window_placement.h"
#include "shell/velmora_input.h"

namespace velmora {
namespace {

using testing::InputFixture;

// The four answers one code gives in a frame; triggered also covers the repeats of a held code,
// while pressed holds only for the frame of the press.
struct Answers {
    bool triggered, down, pressed, released;
};

// Reads the four answers for one code, in the order of the struct. Wheel codes are used up by a
// query (see EachWheelNotchIsSeenByOneQuery), so asking here can change what a later query on the
// same code sees.
Answers Ask(CInputBase& input, int code) {
    return {input.IsTriggered(code), input.IsDown(code), input.IsPressed(code), input.IsReleased(code)};
}

// Checks each field on its own, so a failure names the answer that differs.
void ExpectAnswers(CInputBase& input, int code, Answers expected) {
    const Answers got = Ask(input, code);
    EXPECT_EQ(got.triggered, expected.triggered);
    EXPECT_EQ(got.down, expected.down);
    EXPECT_EQ(got.pressed, expected.pressed);
    EXPECT_EQ(got.released, expected.released);
}

using InputTest = InputFixture;

// The press is seen at 1000. At 1500, 500 ms on, it is still only held; at 1550 it triggers. So
// the repeat delay lies past 500 and at most 550 ms, and from then on every frame triggers while
// the key stays down.
TEST_F(InputTest, AKeyHeldFor600MillisecondsRepeatsAfterTheDelay) {
    CInput input(m_window);
    PushKey(true, SDL_SCANCODE_A, SDLK_a);
    // Frames every 50 ms; the key goes up before the frame at 1650.
    const struct { uint32_t now; Answers answers; } kFrames[] = {
        {1000, {true, true, true, false}},    // pressed
        {1050, {false, true, false, false}},  // held
        {1500, {false, true, false, false}},  // 500 ms: not yet past the delay
        {1550, {true, true, false, false}},   // repeating, every frame
        {1600, {true, true, false, false}},
        {1650, {false, false, false, true}},  // released
        {1700, {false, false, false, false}},
    };
    for (const auto& frame : kFrames) {
        SCOPED_TRACE(frame.now);
        // Pushed just before the 1650 frame, so that frame reads the key released and no longer
        // down.
        if (frame.now == 1650) PushKey(false, SDL_SCANCODE_A, SDLK_a);
        Frame(input, frame.now);
        ExpectAnswers(input, 'A', frame.answers);
    }
}

// Both events are pumped in one frame, yet the press and the release land on separate frames, so
// neither is lost.
TEST_F(InputTest, ATapWithinOneFrameIsPressedThenReleased) {
    CInput input(m_window);
    PushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN);
    PushKey(false, SDL_SCANCODE_RETURN, SDLK_RETURN);
    Frame(input, 100);
    // 13 is Enter's code.
    EXPECT_TRUE(input.IsPressed(13));
    Frame(input, 116);
    EXPECT_TRUE(input.IsReleased(13));
    Frame(input, 132);
    EXPECT_FALSE(input.IsDown(13));
}

// A sided Shift also presses the generic code 16; only its own side (161, right) is down, and the
// left one, 160, stays up.
TEST_F(InputTest, ShiftAnswersOnItsGenericAndSidedCodes) {
    CInput input(m_window);
    PushKey(true, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT);
    Frame(input, 10);
    EXPECT_TRUE(input.IsPressed(16));   // Shift
    EXPECT_TRUE(input.IsPressed(161));  // right Shift
    EXPECT_FALSE(input.IsDown(160));
}

// Codes 136 to 154 are held for the engine's own uses, such as the wheel (136, 137) and touch
// (138). Keys that map into that range, like NumLock and ScrollLock, must not show up there. Codes
// outside the table, here -1, 320 and 1000, answer false.
TEST_F(InputTest, TheEnginesOwnCodesAreNeverPolledDown) {
    CInput input(m_window);
    PushKey(true, SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR);  // VK_NUMLOCK is 144, a touch code
    PushKey(true, SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK);     // and 145
    Frame(input, 10);
    for (int code = 136; code <= 154; ++code) EXPECT_FALSE(input.IsDown(code)) << code;
    for (int code : {-1, 320, 1000}) EXPECT_FALSE(input.IsDown(code)) << code;
}

// Losing focus silences the answers at once, with no frame in between. The held state is kept, so
// global capture brings back the press without a new frame. SetOtherWindow with a null foreground
// window still does not count as being in front.
TEST_F(InputTest, NothingAnswersWhileTheWindowHasNoFocus) {
    CVelmoraInput input(m_window);
    input.DispatchKey('X', true);
    Frame(input, 10);
    EXPECT_TRUE(input.IsPressed('X'));
    SetFocus(false);
    EXPECT_FALSE(input.IsPressed('X'));
    EXPECT_FALSE(input.IsForeground());
    input.SetGlobalCapture(true);  // Lua may ask to read input in the background
    EXPECT_TRUE(input.IsPressed('X'));
    input.SetGlobalCapture(false);
    input.SetOtherWindow(platform::GetForegroundWindow());  // none has the focus now
    EXPECT_FALSE(input.IsForeground());
}

// 136 and 137 are the two wheel directions. Wheel() sets a notch without a frame, and a query
// takes it, so a second query in the same frame answers false.
TEST_F(InputTest, EachWheelNotchIsSeenByOneQuery) {
    CInput input(m_window);
    Frame(input, 10);
    input.Wheel(true);
    input.Wheel(true);  // two notches in one frame still leave one press
    EXPECT_TRUE(input.IsTriggered(136));
    EXPECT_FALSE(input.IsTriggered(136));
    input.Wheel(false);
    EXPECT_TRUE(input.IsDown(137));
    EXPECT_FALSE(input.IsPressed(137));
    input.Wheel(false);
    // The 137 notch set after the last frame is still there when the frame at 26 runs, and it
    // shows up as a press.
    Frame(input, 26);  // an unread notch stays until it is asked for
    EXPECT_TRUE(input.IsPressed(137));
}

// The SDL left button answers on code 1 and the first extra button on code 5; the right button,
// code 2, was never pushed and stays up.
TEST_F(InputTest, MouseButtonsCountOnlyOverTheClientArea) {
    CInput input(m_window);
    MoveMouse(10, 20);
    PushButton(true, SDL_BUTTON_LEFT);
    PushButton(true, SDL_BUTTON_X1);
    Frame(input, 10);
    EXPECT_TRUE(input.IsPressed(1));
    EXPECT_TRUE(input.IsPressed(5));
    EXPECT_FALSE(input.IsDown(2));
    EXPECT_TRUE(input.IsCursorInClient());

    // Right and bottom edges are inside; beyond them the button answers up.
    const struct { int32_t x, y; bool inside; } kPositions[] = {
        {kWidth, kHeight, true}, {kWidth + 1, 5, false}, {-1, 5, false}};
    // SetMousePosition replaces this frame's cursor reading. The right and bottom edges (kWidth,
    // kHeight) count as inside, one pixel beyond does not, and button 1 answers down only while
    // the cursor is inside.
    for (const auto& p : kPositions) {
        SCOPED_TRACE(p.x);
        input.SetMousePosition(IntPoint(p.x, p.y));  // the cursor is read once per frame
        EXPECT_EQ(input.IsCursorInClient(), p.inside);
        EXPECT_EQ(input.IsDown(1), p.inside);
    }
}

// Logical = (raw - offset) × scale: x = (120 - 20) × 0.5 = 50 and y = 60 × 0.5 = 30. The raw
// position keeps the client pixel.
TEST_F(InputTest, ThePointerComesInLogicalPixels) {
    CInput input(m_window);
    input.SetMouseScale(0.5f);         // a window twice the game's size
    input.SetMouseOffset(20.0f, 0.0f);  // with a letterbox margin on the left
    MoveMouse(120, 60);
    Frame(input, 10);
    const FloatPoint p = input.GetMousePosition();
    EXPECT_FLOAT_EQ(p.GetX(), 50.0f);
    EXPECT_FLOAT_EQ(p.GetY(), 30.0f);
    EXPECT_EQ(input.GetRawMousePosition().GetX(), 120);
    EXPECT_TRUE(input.IsMouseInRect(FloatRect(0.0f, 0.0f, 51.0f, 31.0f)));  // right 50, bottom 30: inside
    EXPECT_FALSE(input.IsMouseInRect(FloatRect(51.0f, 0.0f, 10.0f, 10.0f)));

    MoveMouse(200, 100);  // read once per frame: the next frame sees the move
    EXPECT_FLOAT_EQ(input.GetMousePosition().GetX(), 50.0f);
    // After this frame: (200 - 20) × 0.5 = 90.
    Frame(input, 26);
    EXPECT_FLOAT_EQ(input.GetMousePosition().GetX(), 90.0f);

    // Without focus both the logical and the raw pointer read -1 from the next frame on.
    SetFocus(false);
    Frame(input, 42);
    EXPECT_FLOAT_EQ(input.GetMousePosition().GetX(), -1.0f);
    EXPECT_EQ(input.GetRawMousePosition().GetY(), -1);
}

// The inverse mapping: x = floor(50.2 / 0.5 + 20) = floor(120.4) = 120 and y = 30 / 0.5 + 10 = 70,
// in client pixels.
TEST_F(InputTest, TheCursorIsMovedToALogicalPoint) {
    CInput input(m_window);
    input.SetMouseScale(0.5f);
    input.SetMouseOffset(20.0f, 10.0f);
    input.SetCursorPosition(50.2f, 30.0f);
    platform::POINT point;
    ASSERT_TRUE(platform::GetCursorPos(&point));
    ASSERT_TRUE(platform::ScreenToClient(m_window, &point));
    EXPECT_EQ(point.x, 120);  // floor(50.2 / 0.5 + 20)
    EXPECT_EQ(point.y, 70);
    input.SetMouseScale(0.0f);  // no layout: nothing moves
    input.SetCursorPosition(1.0f, 1.0f);
    ASSERT_TRUE(platform::GetCursorPos(&point));
    ASSERT_TRUE(platform::ScreenToClient(m_window, &point));
    EXPECT_EQ(point.x, 120);
}

// The states list what each later frame shows: 1 pressed (and down), 2 held down, 4 released, 0
// up. A press and release in one frame still shows the press first. A click adds a trailing up
// frame. A double press acts as one. A release of an up key shows nothing.
TEST_F(InputTest, InjectedKeysFollowOneAnotherFrameByFrame) {
    CInputBase input;
    const int kCode = 140;
    const struct { const char* name; std::function<void()> inject; std::vector<int> states; } kCases[] = {
        {"press", [&] { input.DispatchKey(kCode, true); }, {1, 2, 2}},
        {"press and release in one frame",
         [&] {
             input.DispatchKey(kCode, true);
             input.DispatchKey(kCode, false);
         },
         {1, 4, 0}},
        {"click", [&] { input.DispatchClick(kCode); }, {1, 4, 0, 0}},
        {"a second press before the first is seen",
         [&] {
             input.DispatchKey(kCode, true);
             input.DispatchKey(kCode, true);
         },
         {1, 2, 2}},
        {"release of a key that is up", [&] { input.DispatchKey(kCode, false); }, {0, 0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // ResetKey plus an Update before each case, so no state from the previous case carries
        // into this one.
        input.ResetKey(kCode);
        input.Update(0);
        c.inject();
        for (int expected : c.states) {
            input.Update(0);
            EXPECT_EQ(input.IsPressed(kCode), expected == 1);
            EXPECT_EQ(input.IsDown(kCode), expected == 1 || expected == 2);
            EXPECT_EQ(input.IsReleased(kCode), expected == 4);
        }
    }
    // 300 is past the codes DispatchKey accepts, so nothing is queued.
    input.DispatchKey(300, true);  // beyond the keys: ignored
    input.Update(0);
    EXPECT_FALSE(input.IsDown(300));
}

// Listed codes click when let go; others, such as 139, click on the frame of the press.
TEST_F(InputTest, ReleaseClickCodesClickWhenLetGo) {
    CInputBase input;
    input.SetReleaseClickCodes({138});
    input.DispatchKey(138, true);
    input.DispatchKey(139, true);
    input.Update(0);
    EXPECT_FALSE(input.IsClicked(138));
    EXPECT_TRUE(input.IsClicked(139));
    input.DispatchKey(138, false);
    input.Update(0);
    EXPECT_TRUE(input.IsClicked(138));
}

// In touch mode a press of code 138 answers as the left button, code 1, both pressed and clicked;
// on the next frame it is only down.
TEST_F(InputTest, AOneFingerTouchAnswersForTheLeftButton) {
    CVelmoraInput input(m_window);
    MoveMouse(30, 30);
    input.SetTouchMode(true);
    input.DispatchKey(138, true);
    Frame(input, 10);
    EXPECT_TRUE(input.IsPressed(1));
    EXPECT_TRUE(input.IsClicked(1));
    EXPECT_FALSE(input.IsPressed(2));
    Frame(input, 26);
    EXPECT_TRUE(input.IsDown(1));
    EXPECT_FALSE(input.IsPressed(1));
}

// Trace: the frame at 42 sees 138 released and the one at 58 sees it up. From 74 the pointer reads
// -1, and it stays that way while the cursor is still; only a real move, as at 106, brings it
// back.
TEST_F(InputTest, AfterATouchThePointerIsGoneUntilTheMouseMoves) {
    CInput input(m_window);
    MoveMouse(30, 40);
    input.SetReleaseClickCodes({138});
    input.SetTouchMode(true);
    input.DispatchKey(138, true);
    Frame(input, 10);
    // The mouse press that comes with the touch is not polled while touch mode is on, so button 1
    // does not answer from it.
    PushButton(true, SDL_BUTTON_LEFT);  // the emulated mouse press of the touch is not polled
    Frame(input, 26);
    EXPECT_FALSE(input.IsPressed(1));
    input.SetMousePosition(IntPoint(30, 40));  // the touch object reports the finger
    EXPECT_FLOAT_EQ(input.GetMousePosition().GetX(), 30.0f);

    PushButton(false, SDL_BUTTON_LEFT);
    input.DispatchKey(138, false);
    input.SetTouchMode(false);
    Frame(input, 42);  // 138 released: still waiting
    Frame(input, 58);  // 138 up: from the next frame on the pointer counts as gone
    Frame(input, 74);
    EXPECT_FLOAT_EQ(input.GetMousePosition().GetX(), -1.0f);
    Frame(input, 90);  // the cursor has not moved: still gone
    EXPECT_FLOAT_EQ(input.GetMousePosition().GetX(), -1.0f);
    MoveMouse(35, 40);
    Frame(input, 106);
    EXPECT_FLOAT_EQ(input.GetMousePosition().GetX(), 35.0f);
}

// As these cases use the flags: 2 answers triggered and 4 down; 0x20 clicks only; 64 sets an
// override with every answer false. Code -1 reached code 200 too, and a flag of -1 drops a code's
// override. OverrideKey returns false when it takes an override; it returns true for 320 and -2.
// The next frame clears every override.
TEST_F(InputTest, LuaOverridesLastOneFrame) {
    CVelmoraInput input(m_window);
    Frame(input, 10);
    ASSERT_FALSE(input.OverrideKey(13, 6));  // isPush and isDown
    ExpectAnswers(input, 13, {true, true, false, false});
    EXPECT_FALSE(input.IsClicked(13));
    ASSERT_FALSE(input.OverrideKey(300, 0x20));  // a controller code, clicked only
    EXPECT_TRUE(input.IsClicked(300));
    EXPECT_FALSE(input.IsDown(300));
    ASSERT_FALSE(input.OverrideKey(13, 64));  // active, every answer false
    EXPECT_FALSE(input.IsDown(13));
    ASSERT_FALSE(input.OverrideKey(-1, 4));
    EXPECT_TRUE(input.IsDown(200));
    ASSERT_FALSE(input.OverrideKey(200, -1));
    EXPECT_FALSE(input.IsDown(200));
    EXPECT_TRUE(input.OverrideKey(320, 2));
    EXPECT_TRUE(input.OverrideKey(-2, 2));
    Frame(input, 26);
    EXPECT_FALSE(input.IsDown(13));
}

// The first input built becomes current. A later one does not replace it, and destroying that
// later one leaves the first in place. Only destroying the first clears it. The test needs no
// other input alive at the start.
TEST_F(InputTest, TheFirstInputIsTheCurrentOneUntilItGoes) {
    ASSERT_EQ(GetCurrentInput(), nullptr);
    auto first = std::make_unique<CInput>(m_window);
    {
        CInput second(m_window);
        EXPECT_EQ(GetCurrentInput(), first.get());
    }
    EXPECT_EQ(GetCurrentInput(), first.get());
    first.reset();
    EXPECT_EQ(GetCurrentInput(), nullptr);
}

// Reset lets go of an injected code at once, with no frame.
TEST_F(InputTest, ResetLetsEveryCodeGo) {
    CInput input(m_window);
    input.DispatchKey('Q', true);
    Frame(input, 10);
    input.Reset();
    EXPECT_FALSE(input.IsDown('Q'));
}

// The Enter that closes a dialog is down when the keys are cleared; it must
// not end the click wait that follows, while other keys work at once.
TEST_F(InputTest, ClearedKeysHeldOverAreNoPressUntilLetGo) {
    // Enter is down when ClearKeys runs. From then on it is neither down nor released until it has
    // gone up, and only its next press counts. An unrelated key pressed meanwhile acts as usual.
    CInput input(m_window);
    input.DispatchKey('Q', true);
    PushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN);
    Frame(input, 10);
    ASSERT_TRUE(input.IsPressed(13));
    input.ClearKeys();
    EXPECT_FALSE(input.IsDown(13));
    Frame(input, 20);
    EXPECT_FALSE(input.IsDown(13));  // still held: not a new press
    EXPECT_FALSE(input.IsDown('Q'));  // its injected queue went with the clear
    PushKey(true, SDL_SCANCODE_A, SDLK_a);
    Frame(input, 30);
    EXPECT_TRUE(input.IsPressed('A'));  // a key that was up presses as ever
    PushKey(false, SDL_SCANCODE_RETURN, SDLK_RETURN);
    Frame(input, 40);
    EXPECT_FALSE(input.IsReleased(13));  // its release is no click either
    PushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN);
    Frame(input, 50);
    EXPECT_TRUE(input.IsPressed(13));  // the next press counts
}

// A tap made while nothing polled (a dialog was open) is swallowed too.
TEST_F(InputTest, ClearedKeysSwallowATapMadeWhileNothingPolled) {
    // The tap is pumped but not yet seen by any Update when ClearKeys runs, and neither of the
    // next two frames reports it.
    CInput input(m_window);
    Frame(input, 10);
    PushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN);
    PushKey(false, SDL_SCANCODE_RETURN, SDLK_RETURN);
    platform::testing::PumpAndDispatch();
    input.ClearKeys();
    Frame(input, 20);
    EXPECT_FALSE(input.IsDown(13));
    Frame(input, 30);
    EXPECT_FALSE(input.IsDown(13));
}

// The controller: SDL's virtual joystick stands in for a real one.
class ControllerTest : public InputFixture {
protected:
    // The virtual pad has 8 axes, 32 buttons and 4 hats, the sizes the cases below walk through.
    // The joystick subsystem starts after the fixture's window and is shut down before it.
    void SetUp() override {
        InputFixture::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
        m_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 8, 32, 4);
        ASSERT_GE(m_index, 0) << SDL_GetError();
        m_joystick = SDL_JoystickOpen(m_index);
        ASSERT_NE(m_joystick, nullptr);
    }
    void TearDown() override {
        // Both guards are needed because AControllerThatIsGoneLetsItsButtonsGo closes and detaches
        // the pad itself.
        if (m_joystick) SDL_JoystickClose(m_joystick);
        if (m_index >= 0) SDL_JoystickDetachVirtual(m_index);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        InputFixture::TearDown();
    }
    int m_index = -1;
    SDL_Joystick* m_joystick = nullptr;
};

// As these cases pin them: buttons 0 to 31 give 256 to 287. Axis directions start at 288: axis 0
// left is 288, axis 1 down 291, axis 3 positive 296, axis 7 negative 302. Hats end at 319: the
// first hat's up is 305 and right 306. An axis at 40% (-13107) is not down, but at half (16384) it
// is. A diagonal hat gives one direction.
TEST_F(ControllerTest, StickHatAndButtonsGiveCodes256To319) {
    CInput input(m_window);
    const struct {
        const char* name;
        std::function<void()> set;
        std::vector<int> down;  // controller codes down afterwards
    } kCases[] = {
        {"stick fully left", [&] { SDL_JoystickSetVirtualAxis(m_joystick, 0, -32768); }, {288}},
        {"stick 40% left", [&] { SDL_JoystickSetVirtualAxis(m_joystick, 0, -13107); }, {}},
        {"stick half down", [&] { SDL_JoystickSetVirtualAxis(m_joystick, 1, 16384); }, {291}},
        {"right stick X and slider 1", [&] {
             SDL_JoystickSetVirtualAxis(m_joystick, 3, 32767);
             SDL_JoystickSetVirtualAxis(m_joystick, 7, -32768);
         }, {296, 302}},
        {"hat up-right counts as right", [&] { SDL_JoystickSetVirtualHat(m_joystick, 0, SDL_HAT_RIGHTUP); }, {306}},
        {"hat up-left counts as up", [&] { SDL_JoystickSetVirtualHat(m_joystick, 0, SDL_HAT_LEFTUP); }, {305}},
        {"fourth hat down", [&] { SDL_JoystickSetVirtualHat(m_joystick, 3, SDL_HAT_DOWN); }, {319}},
        {"buttons 0 and 31", [&] {
             SDL_JoystickSetVirtualButton(m_joystick, 0, SDL_PRESSED);
             SDL_JoystickSetVirtualButton(m_joystick, 31, SDL_PRESSED);
         }, {256, 287}},
    };
    uint32_t now = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Every axis, hat and button is centred, then a frame runs, so each case starts with
        // nothing down and its codes show as fresh presses.
        for (int axis = 0; axis < 8; ++axis) SDL_JoystickSetVirtualAxis(m_joystick, axis, 0);
        for (int hat = 0; hat < 4; ++hat) SDL_JoystickSetVirtualHat(m_joystick, hat, SDL_HAT_CENTERED);
        for (int button = 0; button < 32; ++button) SDL_JoystickSetVirtualButton(m_joystick, button, SDL_RELEASED);
        Frame(input, now += 16);
        c.set();
        Frame(input, now += 16);
        for (int code = 256; code < 320; ++code) {
            const bool expected = std::find(c.down.begin(), c.down.end(), code) != c.down.end();
            EXPECT_EQ(input.IsPressed(code), expected) << code;
        }
    }
    // Button 0 is still held from the last case. 600 ms later it triggers as a repeat but is no
    // longer a press.
    Frame(input, now += 600);  // held past the delay: repeating, as keys do
    EXPECT_TRUE(input.IsTriggered(256));
    EXPECT_FALSE(input.IsPressed(256));
}

// Button 4 is code 260. Once the pad is detached, the next frame reports it released, and the
// frame after that reports it up.
TEST_F(ControllerTest, AControllerThatIsGoneLetsItsButtonsGo) {
    CInput input(m_window);
    SDL_JoystickSetVirtualButton(m_joystick, 4, SDL_PRESSED);
    Frame(input, 10);
    ASSERT_TRUE(input.IsPressed(260));
    SDL_JoystickClose(m_joystick);
    // Marked gone so TearDown does not close or detach the pad a second time.
    m_joystick = nullptr;
    SDL_JoystickDetachVirtual(m_index);
    m_index = -1;
    Frame(input, 26);
    EXPECT_TRUE(input.IsReleased(260));
    Frame(input, 42);
    EXPECT_FALSE(input.IsDown(260));
}

}  // namespace
}  // namespace velmora
