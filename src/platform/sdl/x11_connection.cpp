// Xlib's error and I/O-error handlers, and the destruction of a game window
// seen among the X events that SDL passes on. Xlib's own handlers print and
// end the process at once, with nothing saved.
#include "platform/sdl/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/sdl/window_state.h"
#include "platform/sdl/x11_window.h"
#include "platform/repeated_lines.h"
#include "platform/termination_signals.h"

namespace velmora::platform {

namespace {

// The errors that say the request named a resource that no longer exists.
bool IsAboutAGoneResource(int code) {
    switch (code) {
    case BadWindow: case BadPixmap: case BadCursor: case BadFont: case BadDrawable: case BadColor: case BadGC:
        return true;
    default:
        return false;
    }
}

std::atomic<unsigned long> g_errors{0};

// An error comes long after the request that caused it, with nobody to
// answer it: it is reported and the program goes on. The handler may make
// no request of its own.
int OnXError(Display* display, XErrorEvent* error) {
    g_errors.fetch_add(1);
    // One of a kind by error, request and minor code: a request the game makes every frame fails every frame.
    const std::string kind = "X error " + std::to_string(error->error_code) + " " +
                             std::to_string(error->request_code) + "." + std::to_string(error->minor_code);
    std::string again;
    if (!RepeatedLines().Admit(kind, std::chrono::steady_clock::now(), again)) return 0;
    char text[128] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    char request[64] = "";
    if (error->request_code < 128) {  // a core request has a name in Xlib's database
        const std::string number = std::to_string(error->request_code);
        XGetErrorDatabaseText(display, "XRequest", number.c_str(), "", request, sizeof request);
    }
    std::fprintf(stderr, "video: X error %s in request %d.%d%s%s%s about 0x%lx: %s; the game goes on%s\n", text,
                 error->request_code, error->minor_code, *request ? " (" : "", request, *request ? ")" : "",
                 error->resourceid,
                 IsAboutAGoneResource(error->error_code) ? "the window or resource is gone" : "the request failed",
                 again.c_str());
    return 0;
}

// Xlib ends the process when this returns, so it does not: the close's
// saves run (they make no X call) and the process ends as a close does.
int OnXConnectionLost(Display*) {
    std::fprintf(stderr, "video: the connection to the X server is lost; the game saves and ends\n");
    EndThroughCloseSaves();
}

void OnX11WindowDestroyed(unsigned long id) {
    for (HWND window : TopLevelWindows()) {
        const WindowState* state = FindWindowState(window);
        if (!state || GetX11WindowId(state->native) != id) continue;
        std::fprintf(stderr, "video: another program destroyed the game's window; the game saves and ends\n");
        LoseNativeWindow(window);
        RequestTermination();
        return;
    }
}

// SDL passes each X event on as a window-system event, before it handles
// it; SDL itself does nothing when a window is destroyed. The events are
// dropped here: none is for the queue.
int FilterEvent(void*, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT) return 1;
    const SDL_SysWMmsg* message = event->syswm.msg;
    if (message && message->subsystem == SDL_SYSWM_X11 && message->msg.x11.event.type == DestroyNotify)
        OnX11WindowDestroyed(message->msg.x11.event.xdestroywindow.window);
    return 0;
}

}  // namespace

unsigned long CountX11Errors() { return g_errors.load(); }

void WatchX11Connection() {
    XSetErrorHandler(OnXError);  // in place of SDL's, which passes errors on to Xlib's
    XSetIOErrorHandler(OnXConnectionLost);
    SDL_SetEventFilter(FilterEvent, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

}  // namespace velmora::platform
