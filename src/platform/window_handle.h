// The handle of a native window, as the window layer hands it out, and the
// one thing the GPU layer asks of it: the SDL window behind a handle.
#pragma once

struct SDL_Window;

namespace velmora::platform {

struct HWND__;
using HWND = HWND__*;

// The SDL window (created with SDL_WINDOW_OPENGL) behind a handle; null for none.
SDL_Window* GetSdlWindow(HWND window);

} // namespace velmora::platform
