// What the rest of the platform layer (the GPU device) needs of a window's
// SDL window. Only src/platform includes this header.
#pragma once
#include "platform/sdl/window_types.h"

struct SDL_Window;

namespace velmora::platform {

// The SDL window of a top-level window; null for a child window or a handle that is not a window.
SDL_Window* GetNativeWindow(HWND window);

// Makes the window's SDL window one that OpenGL can draw into. SDL fixes that
// when a window is made, so the SDL window is made again, with the same
// handle, title, place, size and show state. Set the SDL_GL attributes first.
// True on failure; the window then keeps its old SDL window.
[[nodiscard]] bool EnableOpenGl(HWND window);

}  // namespace velmora::platform
