// The X11 side of a window, kept apart because X11's headers define common
// words as macros: its class, its place, and full screen asked of the window
// manager.
#pragma once
#include <string>

struct SDL_Window;

namespace velmora::platform {

// Sets the window's WM_CLASS (name and class) when it is an X11 window, so
// that the window manager and tests can find it by its class name.
void SetX11ClassHint(SDL_Window* window, const std::string& className);

// Puts the window in or out of full screen over its monitor. On X11 the
// window manager is asked (the EWMH full-screen state) and nothing waits for
// it: it answers with events, which bring the window's new size; leaving,
// it puts back the place and size the window had, width x height. A window
// that may not be resized asks without its size limits, which a window
// manager would keep in full screen too, and has them back on leaving, at
// that size. Elsewhere SDL does it at once. True when the window manager was asked.
bool SetNativeFullScreen(SDL_Window* window, bool fullScreen, int width, int height);

// Where the window's top-left corner is on the screen, asked of the X server:
// under a window manager that frames its windows, SDL learns of a move only
// from the manager's word, which may come before or never (a window put in
// full screen at the top-left, where SDL never heard it go). Elsewhere SDL's.
void GetNativeWindowPosition(SDL_Window* window, int& x, int& y);

// The X11 id of the window; 0 when it is no X11 window.
unsigned long GetX11WindowId(SDL_Window* window);

}  // namespace velmora::platform
