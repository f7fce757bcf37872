// ConfigureNotify events held back where Xlib turns the server's bytes into
// events: a conversion that answers False keeps the event out of the queue.
#include "platform/sdl/x11_resize_events.h"

#include <map>
#include <mutex>
#include <set>
#include <vector>

// Xlibint.h, which declares the conversion's hook, defines min and max: it
// comes last, and the file is built on its own (CMakeLists.txt).
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>

namespace velmora::platform {

namespace {

using Conversion = Bool (*)(Display*, XEvent*, xEvent*);

// Xlib converts on whichever thread reads the connection, with the
// connection locked: the conversion takes g_mutex inside that lock, so
// nothing calls Xlib while holding g_mutex.
std::mutex g_mutex;
Display* g_display = nullptr;       // the connection held back on
Conversion g_convert = nullptr;     // Xlib's own conversion
std::set<Window> g_passed;          // windows whose change of this pump went through
std::map<Window, XEvent> g_held;    // the newest change of each other window

// A change of the window that XPointer names.
Bool IsChangeOf(Display*, XEvent* event, XPointer window) {
    return event->type == ConfigureNotify && event->xconfigure.window == *reinterpret_cast<Window*>(window);
}

Bool HoldLaterChanges(Display* display, XEvent* event, xEvent* wire) {
    if (!g_convert(display, event, wire)) return False;
    std::lock_guard<std::mutex> lock(g_mutex);
    const Window window = event->xconfigure.window;
    if (g_passed.insert(window).second) return True;
    g_held[window] = *event;
    return False;
}

}  // namespace

void CoalesceX11ResizeEvents(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_display == display) return;  // SDL has one connection, new only when its video starts again
        g_display = display;
        g_passed.clear();
        g_held.clear();
    }
    // No conversion runs while the display is locked: none finds Xlib's own unset.
    XLockDisplay(display);
    g_convert = XESetWireToEvent(display, ConfigureNotify, HoldLaterChanges);
    XUnlockDisplay(display);
}

void BeginX11Pump() {
    std::vector<XEvent> held;
    Display* display = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        display = g_display;
        if (display == nullptr) return;
        g_passed.clear();
        for (const auto& [window, event] : g_held) {
            held.push_back(event);
            g_passed.insert(window);  // it is this pump's change of its window
        }
        g_held.clear();
    }
    // The event put back goes first; a change of the window still queued
    // is older than it, and would undo it.
    for (XEvent& event : held) {
        XEvent older;
        while (XCheckIfEvent(display, &older, IsChangeOf, reinterpret_cast<XPointer>(&event.xconfigure.window))) {
        }
        XPutBackEvent(display, &event);
    }
}

}  // namespace velmora::platform
