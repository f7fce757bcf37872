// Helpers for tests that drive windows through SDL events.
#pragma once
#include <SDL.h>

#include "platform/message_queue.h"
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

// Queues a key event for the window.
inline void PushKey(HWND window, bool down, SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(GetNativeWindow(window));
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = keycode;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

// Queues text (SDL_TEXTINPUT) or a composition (SDL_TEXTEDITING) of at most 31 bytes for the window.
inline void PushText(HWND window, uint32_t type, const char* text) {
    SDL_Event e{};
    e.type = type;
    const uint32_t id = SDL_GetWindowID(GetNativeWindow(window));
    if (type == SDL_TEXTINPUT) {
        e.text.windowID = id;
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    } else {
        e.edit.windowID = id;
        SDL_strlcpy(e.edit.text, text, sizeof e.edit.text);
    }
    SDL_PushEvent(&e);
}

// Queues a finger event at a position given as fractions of the window's client area.
inline void PushFinger(HWND window, uint32_t type, SDL_FingerID finger, float x, float y, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.windowID = SDL_GetWindowID(GetNativeWindow(window));
    SDL_PushEvent(&e);
}

}  // namespace velmora::platform::testing
