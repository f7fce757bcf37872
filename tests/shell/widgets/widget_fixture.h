// A focused headless game window whose messages come from SDL events pushed
// through the translator, and a clock the test moves.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/sdl/native_window.h"
#include "platform/sdl/window_events.h"
#include "platform/window_manager.h"
#include "shell/window.h"

namespace velmora::test {

class WidgetTest : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 320, kHeight = 240;
    // The framed style fixes the client size at 320 by 240, which the dialog layout numbers rely
    // on.
    static constexpr uint32_t kStyle = 0x00CA0000;  // framed, not sizeable

    void SetUp() override {
        ASSERT_FALSE(m_window.Create(0, 0, kWidth, kHeight, nullptr, "WidgetTest", "", kStyle,
                                     platform::SW_SHOWNORMAL, nullptr));
        // Focus is gained before any test, since a window without focus would not get key events.
        platform::testing::PushWindowEvent(Window(), SDL_WINDOWEVENT_FOCUS_GAINED);
        platform::testing::PumpAndDispatch();
    }
    void TearDown() override {
        // Focus is given up on teardown, ahead of the window's destruction.
        platform::testing::PushWindowEvent(Window(), SDL_WINDOWEVENT_FOCUS_LOST);
        platform::testing::PumpAndDispatch();
    }
    platform::HWND Window() const { return m_window.GetHandle(); }
    // Passed to each widget as its clock; it starts at 5000, not 0.
    uint32_t Now() const { return m_now; }

    // A key pressed and let go, with modifiers held.
    void Key(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod = 0) {
        platform::testing::PushKey(Window(), true, scancode, keycode, mod);
        platform::testing::PushKey(Window(), false, scancode, keycode, mod);
        // The press and the release are both queued before a single pump, so the widget sees a
        // whole keystroke.
        platform::testing::PumpAndDispatch();
    }
    void Type(const char* text) {
        // Typing arrives as an SDL text input event; Compose sends text editing events, which
        // carry a composition still in progress.
        platform::testing::PushText(Window(), SDL_TEXTINPUT, text);
        platform::testing::PumpAndDispatch();
    }
    void Compose(const char* text) {
        platform::testing::PushText(Window(), SDL_TEXTEDITING, text);
        platform::testing::PumpAndDispatch();
    }
    void Button(bool down, int32_t x, int32_t y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        // The SDL window ID lets the translator route the click to this window.
        e.button.windowID = SDL_GetWindowID(platform::GetNativeWindow(Window()));
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
        platform::testing::PumpAndDispatch();
    }
    void Click(int32_t x, int32_t y) {
        Button(true, x, y);
        Button(false, x, y);
    }

    // Being first in the window list makes this the game window that widgets attach to.
    CWindow m_window;  // the front of the window list: the game window
    uint32_t m_now = 5000;
};

}  // namespace velmora::test
