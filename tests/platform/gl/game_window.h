// A shown game window for the swap chain's tests.
#pragma once
#include "platform/window_manager.h"

namespace velmora::platform::testing {

inline LRESULT GameWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

// A shown game window at the screen's top left, of a class of its own; null when none can be made.
inline HWND MakeGameWindow(const char* className, int width, int height) {
    WNDCLASS windowClass;
    windowClass.lpfnWndProc = GameWindowProc;
    windowClass.lpszClassName = className;
    RegisterClass(&windowClass);
    return CreateWindowEx(0, className, "gpu", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr);
}

}  // namespace velmora::platform::testing
