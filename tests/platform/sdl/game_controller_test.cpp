// The first attached joystick read as DirectInput's joystick state, through SDL's virtual joystick.
#include "platform/game_controller.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

// Both SDL extremes land on exactly ±1000, although SDL's range is one longer below zero than
// above. 16384 is half of 32768, so it gives 500. Plain truncation of -13107 × 1000 / 32768
// (-399.98) would give -399, so the -400 case fixes how the scaling rounds.
TEST(GameController, AxesScaleToPlusMinusAThousand) {
    const struct { int16_t sdl; int32_t scaled; } kCases[] = {
        {-32768, -1000}, {32767, 1000}, {0, 0}, {16384, 500}, {-16384, -500}, {-13107, -400},
    };
    for (const auto& c : kCases) {
        // Tags any failure with the SDL value that produced it.
        SCOPED_TRACE(c.sdl);
        EXPECT_EQ(ScaleAxis(c.sdl), c.scaled);
    }
}

// The eight directions run clockwise from up in 45-degree steps, scaled by 100: right is 90 × 100
// = 9000. Centered has no angle and maps to kPovCentered instead.
TEST(GameController, HatsBecomeAnglesInHundredthsOfADegree) {
    const struct { uint8_t hat; uint32_t pov; } kCases[] = {
        {SDL_HAT_CENTERED, kPovCentered}, {SDL_HAT_UP, 0},          {SDL_HAT_RIGHTUP, 4500},
        {SDL_HAT_RIGHT, 9000},            {SDL_HAT_RIGHTDOWN, 13500}, {SDL_HAT_DOWN, 18000},
        {SDL_HAT_LEFTDOWN, 22500},        {SDL_HAT_LEFT, 27000},    {SDL_HAT_LEFTUP, 31500},
    };
    for (const auto& c : kCases) EXPECT_EQ(HatToPov(c.hat), c.pov);
}

// Brings up the joystick subsystem and plugs in one virtual controller before each test. A test
// can unplug and replug it with Detach and Attach.
class VirtualJoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        Attach();
    }
    void TearDown() override {
        // Both fields are checked because Detach may already have cleared them, and a failed
        // assertion in Attach leaves them unset.
        if (m_joystick) SDL_JoystickClose(m_joystick);
        if (m_index >= 0) SDL_JoystickDetachVirtual(m_index);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    void Attach() {
        // 8 axes, 32 buttons and 4 hats, enough for the highest axis (7), button (31) and hat (1)
        // that the tests set.
        m_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 8, 32, 4);
        ASSERT_GE(m_index, 0) << SDL_GetError();
        m_joystick = SDL_JoystickOpen(m_index);
        ASSERT_NE(m_joystick, nullptr);
    }
    void Detach() {
        // The test's handle is closed before the device is detached. Both fields are then reset so
        // TearDown does not release them again.
        SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
        SDL_JoystickDetachVirtual(m_index);
        m_index = -1;
    }

    int m_index = -1;
    SDL_Joystick* m_joystick = nullptr;  // the test's own handle, to set the virtual values
};

// Axis 0 goes to lX, axis 5 to lRz and axis 7 to rglSlider[1], and hat 1 goes to rgdwPOV[1].
// Pressed buttons read 0x80. Axis 1, hat 0 and button 1 were never set, so they read 0, centered
// and 0.
TEST_F(VirtualJoystickTest, ReadsAxesHatsAndButtonsInTheJoystickLayout) {
    auto controller = CGameController::OpenFirst();
    ASSERT_TRUE(controller);
    SDL_JoystickSetVirtualAxis(m_joystick, 0, -32768);
    SDL_JoystickSetVirtualAxis(m_joystick, 5, 32767);
    SDL_JoystickSetVirtualAxis(m_joystick, 7, 16384);
    SDL_JoystickSetVirtualHat(m_joystick, 1, SDL_HAT_LEFT);
    SDL_JoystickSetVirtualButton(m_joystick, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(m_joystick, 31, SDL_PRESSED);
    // The values above were set after OpenFirst and reach the state only through this Poll.
    controller->Poll();
    DIJOYSTATE state;
    ASSERT_EQ(controller->GetDeviceState(&state), S_OK);
    EXPECT_EQ(state.lX, -1000);
    EXPECT_EQ(state.lY, 0);
    EXPECT_EQ(state.lRz, 1000);
    EXPECT_EQ(state.rglSlider[1], 500);
    EXPECT_EQ(state.rgdwPOV[0], kPovCentered);
    EXPECT_EQ(state.rgdwPOV[1], 27000u);
    EXPECT_EQ(state.rgbButtons[0], 0x80);
    EXPECT_EQ(state.rgbButtons[1], 0);
    EXPECT_EQ(state.rgbButtons[31], 0x80);
}

// While no device is attached, GetDeviceState fails with DIERR_INPUTLOST and Acquire fails with
// DIERR_NOTACQUIRED. After a new attach, Acquire succeeds and reading resumes.
TEST_F(VirtualJoystickTest, ALostControllerIsTakenAgainWhenOneIsAttached) {
    auto controller = CGameController::OpenFirst();
    ASSERT_TRUE(controller);
    Detach();
    controller->Poll();
    DIJOYSTATE state;
    // A sentinel value, so the test can see that the failed read wrote nothing.
    state.lX = 123;
    EXPECT_EQ(controller->GetDeviceState(&state), DIERR_INPUTLOST);
    EXPECT_EQ(state.lX, 123);  // untouched
    EXPECT_EQ(controller->Acquire(), DIERR_NOTACQUIRED);

    Attach();
    // The button is pressed before Acquire, yet it shows after Acquire and Poll.
    SDL_JoystickSetVirtualButton(m_joystick, 2, SDL_PRESSED);
    EXPECT_EQ(controller->Acquire(), S_OK);
    controller->Poll();
    ASSERT_EQ(controller->GetDeviceState(&state), S_OK);
    EXPECT_EQ(state.rgbButtons[2], 0x80);
}

TEST(GameController, NoneAttachedGivesNoController) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    // A real joystick would be taken by OpenFirst, so the test only runs when none is present.
    const bool none = SDL_NumJoysticks() == 0;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    if (!none) GTEST_SKIP() << "a joystick is attached to this machine";
    EXPECT_FALSE(CGameController::OpenFirst());
}

}  // namespace
}  // namespace velmora::platform
