// The virtual-key map and the polled key state that SDL events keep.
#include "platform/key_state.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/sdl/key_map.h"
#include "platform/message_queue.h"
#include "platform/virtual_keys.h"
#include "platform/window_manager.h"
#include "platform/sdl/window_events.h"
#include "platform/sdl/window_recorder.h"

namespace velmora::platform {
namespace {

using testing::MakeWindow;
using testing::PumpAndDispatch;
using testing::PushWindowEvent;

// Bit 0x8000 means held now. Bit 0x0001, as ATapBetweenTwoReadsIsSeenOnce shows, means pressed
// since the last read.
bool IsDown(int32_t key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

class KeyStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Focus is given before any key is pushed. Each test thus starts from a focused window
        // with every key up, the state the previous TearDown left.
        m_window = MakeWindow();
        PushWindowEvent(m_window, SDL_WINDOWEVENT_FOCUS_GAINED);
        PumpAndDispatch();
    }
    void TearDown() override {
        PushWindowEvent(m_window, SDL_WINDOWEVENT_FOCUS_LOST);  // lets every key go for the next test
        PumpAndDispatch();
        DestroyWindow(m_window);
        testing::Log().clear();
    }
    // The event names no window. The keycode defaults to SDLK_UNKNOWN, so such presses are mapped
    // from the scancode alone.
    static void PushKey(bool down, SDL_Scancode scancode, SDL_Keycode keycode = SDLK_UNKNOWN) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = keycode;
        SDL_PushEvent(&e);
    }
    // Only the event type tells down from up; the button's state field is left zero.
    static void PushButton(bool down, uint8_t button) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        SDL_PushEvent(&e);
    }

    HWND m_window = nullptr;
};

TEST(KeyMap, EveryMappedKeyHasAWindowsCodeAndNoneIsAMouseButton) {
    // Every table entry must map back to its own virtual key from the scancode alone. The checks
    // keep every key code clear of the mouse-button codes.
    for (size_t i = 0; i < kScancodeKeyCount; ++i) {
        SCOPED_TRACE(SDL_GetScancodeName(kScancodeKeys[i].scancode));
        const uint8_t key = VirtualKeyFromSdl(kScancodeKeys[i].scancode, SDLK_UNKNOWN);
        EXPECT_EQ(key, kScancodeKeys[i].virtualKey);
        EXPECT_GE(key, VK_CANCEL);
        EXPECT_NE(key, VK_MBUTTON);
        EXPECT_FALSE(key >= VK_XBUTTON1 && key <= VK_XBUTTON2);
    }
    const struct { uint8_t button; uint8_t expected; } kButtons[] = {
        {SDL_BUTTON_LEFT, VK_LBUTTON}, {SDL_BUTTON_RIGHT, VK_RBUTTON}, {SDL_BUTTON_MIDDLE, VK_MBUTTON},
        {SDL_BUTTON_X1, VK_XBUTTON1},  {SDL_BUTTON_X2, VK_XBUTTON2},   {9, 0},
    };
    // Button 9 has no virtual key and maps to 0.
    for (const auto& c : kButtons) EXPECT_EQ(VirtualKeyFromMouseButton(c.button), c.expected);
}

// A left or right modifier also holds its generic code, and the generic one stays down while
// either side is held. Right Alt sets VK_MENU and VK_RMENU but not VK_LMENU.
TEST_F(KeyStateTest, SidedModifiersAlsoHoldTheGenericCode) {
    PushKey(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
    PushKey(true, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT);
    PushKey(true, SDL_SCANCODE_RALT, SDLK_RALT);
    PumpAndDispatch();
    EXPECT_TRUE(IsDown(VK_SHIFT));
    EXPECT_TRUE(IsDown(VK_LSHIFT));
    EXPECT_TRUE(IsDown(VK_RSHIFT));
    EXPECT_TRUE(IsDown(VK_MENU));
    EXPECT_TRUE(IsDown(VK_RMENU));
    EXPECT_FALSE(IsDown(VK_LMENU));
    EXPECT_FALSE(IsDown(VK_CONTROL));

    PushKey(false, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);  // the right one still holds Shift
    PumpAndDispatch();
    EXPECT_TRUE(IsDown(VK_SHIFT));
    PushKey(false, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT);
    PumpAndDispatch();
    EXPECT_FALSE(IsDown(VK_SHIFT));
}

TEST_F(KeyStateTest, ATapBetweenTwoReadsIsSeenOnce) {
    // This first read clears any pressed-since-last-read bit left from earlier, so the tap below
    // is the only one seen.
    GetAsyncKeyState('Z');
    PushKey(true, SDL_SCANCODE_Z, SDLK_z);
    PushKey(false, SDL_SCANCODE_Z, SDLK_z);
    PumpAndDispatch();
    EXPECT_EQ(GetAsyncKeyState('Z'), 0x0001);  // up now, pressed since the last read
    EXPECT_EQ(GetAsyncKeyState('Z'), 0);

    PushKey(true, SDL_SCANCODE_Z, SDLK_z);
    PumpAndDispatch();
    // Held and newly pressed reads 0x8001 once, then 0x8000. The cast compares the raw 16 bits.
    EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState('Z')), 0x8001u);
    EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState('Z')), 0x8000u);
    // Codes outside 0 to 255 read as 0.
    EXPECT_EQ(GetAsyncKeyState(-1), 0);
    EXPECT_EQ(GetAsyncKeyState(256), 0);
}

TEST_F(KeyStateTest, MouseButtonsIncludingTheSideButtons) {
    PushButton(true, SDL_BUTTON_LEFT);
    // X2, a side button, is tracked like the others. Releasing the left button clears only the
    // left button.
    PushButton(true, SDL_BUTTON_X2);
    PumpAndDispatch();
    EXPECT_TRUE(IsDown(VK_LBUTTON));
    EXPECT_TRUE(IsDown(VK_XBUTTON2));
    EXPECT_FALSE(IsDown(VK_RBUTTON));
    PushButton(false, SDL_BUTTON_LEFT);
    PumpAndDispatch();
    EXPECT_FALSE(IsDown(VK_LBUTTON));
}

// Losing focus releases held keys and mouse buttons together.
TEST_F(KeyStateTest, LosingTheFocusLetsEveryKeyGo) {
    PushKey(true, SDL_SCANCODE_SPACE, SDLK_SPACE);
    PushButton(true, SDL_BUTTON_RIGHT);
    PumpAndDispatch();
    ASSERT_TRUE(IsDown(VK_SPACE));
    PushWindowEvent(m_window, SDL_WINDOWEVENT_FOCUS_LOST);
    PumpAndDispatch();
    EXPECT_FALSE(IsDown(VK_SPACE));
    EXPECT_FALSE(IsDown(VK_RBUTTON));
}

}  // namespace
}  // namespace velmora::platform
