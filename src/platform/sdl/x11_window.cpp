// WM_CLASS and the full-screen state of X11 windows.
#include "platform/sdl/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace velmora::platform {

namespace {

// The window's X11 display and id; false when it is no X11 window.
bool GetX11Window(SDL_Window* window, Display*& display, Window& id) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    id = info.info.x11.window;
    return true;
}

}  // namespace

void SetX11ClassHint(SDL_Window* window, const std::string& className) {
    Display* display = nullptr;
    Window id = 0;
    if (!GetX11Window(window, display, id)) return;
    std::string name = className;  // Xlib takes non-const strings
    XClassHint hint;
    hint.res_name = name.data();
    hint.res_class = name.data();
    XSetClassHint(display, id, &hint);
}

// SDL's own switch waits up to a tenth of a second for the window manager,
// with no window manager too, and reads the frame window it found before,
// which the window manager may have destroyed meanwhile. The request alone
// waits for nobody.
bool SetNativeFullScreen(SDL_Window* window, bool fullScreen) {
    Display* display = nullptr;
    Window id = 0;
    if (!GetX11Window(window, display, id)) {
        SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return false;
    }
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom full = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, id, &attributes) && attributes.map_state != IsUnmapped) {
        // A mapped window asks the window manager, through the root window.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = state;
        event.xclient.format = 32;
        event.xclient.data.l[0] = fullScreen ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
        event.xclient.data.l[1] = static_cast<long>(full);
        event.xclient.data.l[3] = 1;  // from an application
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask,
                   &event);
    } else if (fullScreen) {
        // An unmapped one says it in its state, which the window manager reads when it is shown.
        XChangeProperty(display, id, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&full),
                        1);
    } else {
        XDeleteProperty(display, id, state);
    }
    XFlush(display);
    return true;
}

unsigned long GetX11WindowId(SDL_Window* window) {
    Display* display = nullptr;
    Window id = 0;
    return GetX11Window(window, display, id) ? id : 0;
}

}  // namespace velmora::platform
