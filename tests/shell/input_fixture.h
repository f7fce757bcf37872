// A focused game-sized window and helpers that inject SDL input events, for
// frame-stepped tests of the input objects: each frame pumps the events,
// then updates the input at a time the test chooses.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/cursor.h"
#include "platform/sdl/native_window.h"
#include "platform/sdl/window_events.h"
#include "platform/window_manager.h"
#include "platform/window_placement.h"
#include "shell/input_base.h"

namespace velmora::testing {

class InputFixture : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 640, kHeight = 480;

    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            platform::WNDCLASS windowClass;
            windowClass.lpfnWndProc = &platform::DefWindowProc;
            windowClass.lpszClassName = "InputTest";
            registered = platform::RegisterClass(&windowClass) != 0;
        }
        m_window = platform::CreateWindowEx(0, "InputTest", "", platform::WS_OVERLAPPEDWINDOW | platform::WS_VISIBLE,
                                            100, 50, kWidth, kHeight, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        SetFocus(true);
    }
    void TearDown() override {
        SetFocus(false);  // lets every key go for the next test
        platform::DestroyWindow(m_window);
    }

    void SetFocus(bool gained) {
        platform::testing::PushWindowEvent(m_window, gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
        platform::testing::PumpAndDispatch();
    }
    SDL_Window* Native() const { return platform::GetNativeWindow(m_window); }
    void PushKey(bool down, SDL_Scancode scancode, SDL_Keycode keycode) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(Native());
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = keycode;
        SDL_PushEvent(&e);
    }
    void PushButton(bool down, uint8_t button) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(Native());
        e.button.button = button;
        SDL_PushEvent(&e);
    }
    // Moves the cursor to a point of the window's client area.
    void MoveMouse(int32_t x, int32_t y) {
        platform::POINT point{x, y};
        platform::ClientToScreen(m_window, &point);
        platform::SetCursorPos(point.x, point.y);
        platform::testing::PumpAndDispatch();
    }
    // One frame: the waiting events, then the input's update at now.
    static void Frame(CInputBase& input, uint32_t now) {
        platform::testing::PumpAndDispatch();
        input.Update(now);
    }

    platform::HWND m_window = nullptr;
};

}  // namespace velmora::testing
