// WM_CLASS, the place and the full-screen state of X11 windows.
#include "platform/sdl/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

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

// The atoms of a window's property of type ATOM; none when it has none.
std::vector<Atom> ReadAtoms(Display* display, Window id, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> atoms;
    if (XGetWindowProperty(display, id, property, 0, 1024, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_ATOM && format == 32 && data)
        atoms.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
    if (data) XFree(data);
    return atoms;
}

// SDL gives a window that may not be resized a least and a largest size
// equal to its size, and a window manager that honours them keeps them in
// full screen too: one shows the window at its size in a corner, another
// refuses. They are lifted for full screen, and set again at the size the
// window returns to; a window that may be resized has had its own put back
// by SDL as its style came back.
void SetSizeLimits(SDL_Window* window, Display* display, Window id, bool fullScreen, int width, int height) {
    const bool fixed = (SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE) == 0;
    if (!fullScreen && !fixed) return;
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    long given = 0;
    if (!XGetWMNormalHints(display, id, hints, &given)) hints->flags = 0;
    if (fullScreen) {
        hints->flags &= ~(PMinSize | PMaxSize);
    } else {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = std::max(width, 1);
        hints->min_height = hints->max_height = std::max(height, 1);
    }
    XSetWMNormalHints(display, id, hints);
    XFree(hints);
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
bool SetNativeFullScreen(SDL_Window* window, bool fullScreen, int width, int height) {
    Display* display = nullptr;
    Window id = 0;
    if (!GetX11Window(window, display, id)) {
        SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return false;
    }
    // Lifted before the request, set again after it: the window manager
    // reads them in that order, and the window leaves full screen unbound.
    if (fullScreen) SetSizeLimits(window, display, id, true, width, height);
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
    } else {
        // An unmapped one says it in its state, which the window manager
        // reads when it is shown; the state's other entries stay.
        std::vector<Atom> atoms = ReadAtoms(display, id, state);
        atoms.erase(std::remove(atoms.begin(), atoms.end(), full), atoms.end());
        if (fullScreen) atoms.push_back(full);
        XChangeProperty(display, id, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    }
    if (!fullScreen) SetSizeLimits(window, display, id, false, width, height);
    XFlush(display);
    return true;
}

void GetNativeWindowPosition(SDL_Window* window, int& x, int& y) {
    Display* display = nullptr;
    Window id = 0, child = 0;
    if (!GetX11Window(window, display, id) ||
        !XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        SDL_GetWindowPosition(window, &x, &y);
}

unsigned long GetX11WindowId(SDL_Window* window) {
    Display* display = nullptr;
    Window id = 0;
    return GetX11Window(window, display, id) ? id : 0;
}

}  // namespace velmora::platform
