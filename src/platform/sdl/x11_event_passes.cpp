// Events held back where Xlib turns the server's bytes into events: a
// conversion that answers False keeps the event out of Xlib's queue, and
// the pass's start puts it back.
#include "platform/sdl/x11_event_passes.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

// Xlibint.h, which declares the conversion's hook, defines min and max: it
// comes last, and the file is built on its own (CMakeLists.txt).
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>

#include "platform/repeated_lines.h"

namespace velmora::platform {

namespace {

using Conversion = Bool (*)(Display*, XEvent*, xEvent*);
using State = std::tuple<Window, int, long>;  // the window, the kind of state, what of it

// Xlib converts on whichever thread reads the connection, with the
// connection locked: the conversion takes g_mutex inside that lock, so
// nothing calls Xlib while holding g_mutex.
std::mutex g_mutex;
Display* g_display = nullptr;              // the connection bounded
std::set<Window> g_windows;                // the game's windows on it, whose events are bounded
std::array<Conversion, LASTEvent> g_convert{};  // Xlib's own conversions, by event type
size_t g_taken = 0;                        // events let through since the pass started
std::set<State> g_passedStates;            // the states of those
bool g_holding = false;                    // every event is held back until the next pass
std::vector<XEvent> g_held;                // in their order

// The state an event tells, whose newest alone matters; none for an event
// that must come as it is (input, a request, a window mapped).
std::optional<State> StateOf(const XEvent& event) {
    switch (event.type) {
    case ConfigureNotify: return State{event.xconfigure.window, ConfigureNotify, 0};
    case Expose: return State{event.xexpose.window, Expose, 0};
    case MotionNotify: return State{event.xmotion.window, MotionNotify, 0};
    // SDL passes over some modes and details of these: they are states of their own.
    case EnterNotify:
    case LeaveNotify:
        return State{event.xcrossing.window, EnterNotify, event.xcrossing.mode * 16 + event.xcrossing.detail};
    case FocusIn:
    case FocusOut: return State{event.xfocus.window, FocusIn, event.xfocus.mode * 16 + event.xfocus.detail};
    case KeymapNotify: return State{event.xkeymap.window, KeymapNotify, 0};
    case VisibilityNotify: return State{event.xvisibility.window, VisibilityNotify, 0};
    case PropertyNotify:
        return State{event.xproperty.window, PropertyNotify, static_cast<long>(event.xproperty.atom)};
    default: return std::nullopt;
    }
}

// What SDL's own calls wait for, reading events until it comes: showing or
// hiding a window, reading the clipboard.
bool IsWaitedFor(int type) {
    return type == MapNotify || type == UnmapNotify || type == SelectionNotify;
}

// Events alike enough that a flood of them may lose its oldest: of a type,
// and for a client's message of its kind (a window manager's close request
// is not lost to a flood of other messages).
bool IsAlike(const XEvent& one, const XEvent& other) {
    return one.type == other.type &&
           (one.type != ClientMessage || one.xclient.message_type == other.xclient.message_type);
}

// A newer event of a state replaces the one held, unless an event that must
// come as it is came between them. When too many are held, the oldest event
// like the new one goes, else the oldest of all.
void Hold(const XEvent& event, const std::optional<State>& state) {
    if (state) {
        for (auto it = g_held.end(); it != g_held.begin();) {
            const std::optional<State> other = StateOf(*--it);
            if (!other) break;
            if (*other == *state) {
                g_held.erase(it);
                break;
            }
        }
    }
    if (g_held.size() >= kX11EventsHeldBack) {
        WriteRepeatedLine("x11 events dropped",
                          "video: another program sends the game's window more events than it can take; "
                          "the oldest are dropped");
        const auto alike = std::find_if(g_held.begin(), g_held.end(),
                                        [&](const XEvent& held) { return IsAlike(held, event); });
        g_held.erase(alike != g_held.end() ? alike : g_held.begin());
    }
    g_held.push_back(event);
}

// Whether an event is of one of the game's windows: Xlib's input method
// sends its server each key and waits for the answer on a window of its
// own, reading events until it comes, so the events of other windows always
// come at once. The keys' state names no window: it follows a crossing or a
// change of focus of the window that asked for it, the game's.
bool IsOfTheGame(const XEvent& event) {
    return event.type == KeymapNotify || g_windows.count(event.xany.window) != 0;
}

Bool Take(Display* display, XEvent* event, xEvent* wire) {
    const Conversion convert = g_convert[wire->u.u.type & 0x7F];
    if (!convert || !convert(display, event, wire)) return False;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (IsWaitedFor(event->type) || !IsOfTheGame(*event)) return True;
    const std::optional<State> state = StateOf(*event);
    if (!g_holding) {
        g_holding = g_taken >= kX11EventsPerPass || (state && !g_passedStates.insert(*state).second);
        if (!g_holding) {
            ++g_taken;
            return True;
        }
    }
    Hold(*event, state);
    return False;
}

Bool AnyEvent(Display*, XEvent*, XPointer) { return True; }

}  // namespace

void BoundX11EventPasses(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_display == display) {  // SDL has one connection, new only when its video starts again
            g_windows.insert(info.info.x11.window);  // a destroyed window's id is not given again
            return;
        }
        g_display = display;
        g_windows = {info.info.x11.window};
        g_taken = 0;
        g_passedStates.clear();
        g_holding = false;
        g_held.clear();
    }
    // No conversion runs while the display is locked: none finds Xlib's own unset.
    // The core events alone: generic events (XInput 2) go around these
    // conversions, and the other extensions' events come as they are.
    XLockDisplay(display);
    for (int type = KeyPress; type < LASTEvent; ++type)
        if (type != GenericEvent) g_convert[static_cast<size_t>(type)] = XESetWireToEvent(display, type, Take);
    XUnlockDisplay(display);
}

void BeginX11EventPass() {
    Display* display = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        display = g_display;
        if (!g_holding || display == nullptr) {
            g_taken = 0;
            g_passedStates.clear();
            g_holding = false;
            return;
        }
    }
    // Those still queued came before those held back (nothing but what SDL
    // waits for passes once holding began), so both go back in their order.
    // Those read meanwhile are held back, after them.
    std::vector<XEvent> events;
    XEvent event;
    while (XCheckIfEvent(display, &event, AnyEvent, nullptr)) events.push_back(event);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        events.insert(events.end(), g_held.begin(), g_held.end());
        g_held.clear();
        g_holding = false;
        g_taken = events.size();
        g_passedStates.clear();
        for (const XEvent& back : events)
            if (const std::optional<State> state = StateOf(back)) g_passedStates.insert(*state);
    }
    for (auto it = events.rbegin(); it != events.rend(); ++it) XPutBackEvent(display, &*it);
}

}  // namespace velmora::platform
