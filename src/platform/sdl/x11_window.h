// The X11 class of a window, kept apart because X11's headers define common words as macros.
#pragma once
#include <string>

struct SDL_Window;

namespace velmora::platform {

// Sets the window's WM_CLASS (name and class) when it is an X11 window, so
// that the window manager and tests can find it by its class name.
void SetX11ClassHint(SDL_Window* window, const std::string& className);

}  // namespace velmora::platform
