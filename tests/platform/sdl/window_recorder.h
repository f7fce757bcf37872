// A window class whose procedure records every message it gets, for tests of the window layer.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/sdl/window_events.h"
#include "platform/window_types.h"

namespace velmora::platform::testing {

struct Recorded {
    HWND window;
    uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
};

// Registers the class kRecorderClass once; every window of it appends to Log().
// Hook(), when set, may answer a message itself: it returns true and sets result.
extern const char kRecorderClass[];
void RegisterRecorderClass();
std::vector<Recorded>& Log();
std::function<bool(HWND, uint32_t, WPARAM, LPARAM, LRESULT&)>& Hook();

// The messages of the log, in order, for one window (null: all), without WM_MOVE noise when asked.
std::vector<uint32_t> Messages(HWND window = nullptr);

// Creates a visible top-level recorder window and clears the log.
HWND MakeWindow(int32_t x = 100, int32_t y = 50, int32_t width = 640, int32_t height = 480,
                uint32_t style = WS_OVERLAPPEDWINDOW);

}  // namespace velmora::platform::testing
