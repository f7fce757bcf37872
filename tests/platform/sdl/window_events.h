// Helpers for tests that drive windows through SDL events.
#pragma once
#include <SDL.h>

#include "platform/sdl/message_queue.h"
#include "platform/sdl/native_window.h"

namespace velmora::platform::testing {

// Translates and dispatches everything that waits, up to a WM_QUIT.
inline void PumpAndDispatch() {
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) break;
        DispatchMessage(&message);
    }
}

// Queues an SDL window event naming the window.
inline void PushWindowEvent(HWND window, uint8_t event, int32_t data1 = 0, int32_t data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(GetNativeWindow(window));
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    SDL_PushEvent(&e);
}

}  // namespace velmora::platform::testing
