// The posted-message queue, shared with other threads under one lock.
#include "platform/message_queue.h"

#include <SDL.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

#include "platform/clock.h"
#include "platform/termination_signals.h"
#include "platform/cursor.h"
#include "platform/sdl/event_translator.h"
#include "platform/frame_pacer.h"
#include "platform/virtual_keys.h"
#include "platform/imm.h"
#include "platform/sdl/imm_translator.h"
#include "platform/window_manager.h"
#include "platform/sdl/window_state.h"
#include "platform/sdl/x11_event_passes.h"

namespace velmora::platform {

namespace {

// PostMessage may run on any thread. The queue, the live set and the quit state are read and
// written only while this is held.
std::mutex g_mutex;  // guards everything below
std::deque<MSG> g_queue;
// Windows that may be posted to. A post with a null window skips this check.
std::set<HWND> g_live;
bool g_quitPosted = false;
int32_t g_quitCode = 0;

// A null window matches every window. A 0-0 range matches every message; otherwise the range is
// inclusive.
bool Matches(const MSG& message, HWND window, uint32_t first, uint32_t last) {
    if (window && message.hwnd != window) return false;
    return (first == 0 && last == 0) || (message.message >= first && message.message <= last);
}

bool IsCloseMessage(const MSG& message) {
    switch (message.message) {
    case WM_CLOSE: case WM_DESTROY: return true;
    // The low four bits of wParam are masked off before comparing with SC_CLOSE.
    case WM_SYSCOMMAND: return (message.wParam & 0xFFF0) == SC_CLOSE;
    case WM_SYSKEYDOWN: return message.wParam == VK_F4;
    default: return false;
    }
}

bool IsCloseEvent(const SDL_Event& event) {
    if (event.type == SDL_WINDOWEVENT) return event.window.event == SDL_WINDOWEVENT_CLOSE;
    // Alt+F4 from either Alt key.
    return event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F4 && (event.key.keysym.mod & KMOD_ALT);
}

// Looks at the SDL events of the given type without taking them.
bool HasCloseEvent(SDL_EventType type) {
    // The first call only counts the events. seen, not count, bounds the loop, since the second
    // call may return fewer.
    const int count = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, type, type);
    if (count <= 0) return false;
    std::vector<SDL_Event> events(static_cast<size_t>(count));
    const int seen = SDL_PeepEvents(events.data(), count, SDL_PEEKEVENT, type, type);
    for (int i = 0; i < seen; ++i)
        if (IsCloseEvent(events[static_cast<size_t>(i)])) return true;
    return false;
}

}  // namespace

// Making a window not live also drops its queued messages, so none are handed out for it
// afterwards.
void SetWindowLive(HWND window, bool live) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (live) {
        g_live.insert(window);
        return;
    }
    g_live.erase(window);
    for (auto it = g_queue.begin(); it != g_queue.end();)
        it = it->hwnd == window ? g_queue.erase(it) : it + 1;
}

// Fails only for a non-null window that is not live. The cursor position is read only on the
// window thread.
bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    MSG queued;
    queued.hwnd = window;
    queued.message = message;
    queued.wParam = wParam;
    queued.lParam = lParam;
    queued.time = timeGetTime();
    const bool windowThread = IsWindowThread();
    if (windowThread) GetCursorPos(&queued.pt);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (window && !g_live.count(window)) return false;
        g_queue.push_back(queued);
    }
    // Only posts from other threads wake the wait. The window thread sees its own posts at its
    // next peek.
    if (!windowThread) WakeMessageWait();
    return true;
}

// A flag, not a queue entry: a second call only replaces the exit code.
void PostQuitMessage(int32_t exitCode) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_quitPosted = true;
    g_quitCode = exitCode;
}

// On the window thread, pending SDL events are translated first so they reach the queue before it
// is searched.
bool PeekMessage(MSG* message, HWND window, uint32_t first, uint32_t last, uint32_t flags) {
    if (!message) return false;
    if (IsWindowThread()) TranslatePendingEvents();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // WM_QUIT is offered only to a peek with no window filter whose range holds WM_QUIT.
        const bool quitMatches =
            g_quitPosted && !window && ((first == 0 && last == 0) || (first <= WM_QUIT && WM_QUIT <= last));
        auto it = g_queue.begin();
        while (it != g_queue.end() && !Matches(*it, window, first, last)) ++it;
        // WM_PAINT comes after WM_QUIT, as Windows makes it only when nothing
        // else waits: a window exposed again and again by another client
        // (resized back to back) does not hold the quit of a close.
        if (quitMatches && std::all_of(it, g_queue.end(), [&](const MSG& queued) {
                return queued.message == WM_PAINT || !Matches(queued, window, first, last);
            }))
            it = g_queue.end();
        // Nothing matched: the quit is returned if it applies. Without PM_REMOVE, the quit stays
        // posted.
        if (it == g_queue.end()) {
            if (!quitMatches) return false;
            *message = MSG();
            message->message = WM_QUIT;
            message->wParam = static_cast<WPARAM>(g_quitCode);
            message->time = timeGetTime();
            if (flags & PM_REMOVE) g_quitPosted = false;
            return true;
        }
        *message = *it;
        if (flags & PM_REMOVE) g_queue.erase(it);
    }
    // Runs after the lock is released. Taking a WM_PAINT clears its window's paintPending.
    if ((flags & PM_REMOVE) && message->message == WM_PAINT) {
        if (WindowState* state = FindWindowState(message->hwnd)) state->paintPending = false;
    }
    if ((flags & PM_REMOVE) && message->message == WM_IME_COMPOSITION) OnCompositionTaken(message->wParam);
    return true;
}

// Polls with WaitForEvents(10) between tries. Returns 0 for WM_QUIT and 1 for anything else.
int32_t GetMessage(MSG* message, HWND window, uint32_t first, uint32_t last) {
    if (!message) return 0;
    while (!PeekMessage(message, window, first, last, PM_REMOVE)) WaitForEvents(10);
    return message->message == WM_QUIT ? 0 : 1;
}

// Reports key messages as translated. No WM_CHAR is posted here.
bool TranslateMessage(const MSG* message) {
    if (!message) return false;
    switch (message->message) {
    case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP: return true;
    default: return false;
    }
}

// Looks for a close without taking anything, in this order: a termination signal, SDL's own
// events, a posted quit, then queued close messages.
bool IsClosePending() {
    if (IsTerminationRequested()) return true;  // a signal closes as the close button does
    if (SDL_WasInit(SDL_INIT_VIDEO) && IsWindowThread()) {
        BeginX11EventPass();
        SDL_PumpEvents();
        if (HasCloseEvent(SDL_WINDOWEVENT) || HasCloseEvent(SDL_KEYDOWN)) return true;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_quitPosted) return true;
    for (const MSG& message : g_queue)
        if (IsCloseMessage(message)) return true;
    return false;
}

// Returns at once when a quit or any message is already waiting; otherwise the pacer decides.
bool WaitForMessageOrFrame(CFramePacer& pacer) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_quitPosted || !g_queue.empty()) return true;
    }
    return pacer.WaitForFrameOrEvent();
}

bool IsInputMessage(const MSG& message) {
    switch (message.message) {
    case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP: case WM_CHAR:
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MOUSEWHEEL: return true;
    default: return false;
    }
}

// Messages with no window (thread messages) are not dispatched and give 0.
LRESULT DispatchMessage(const MSG* message) {
    if (!message || !message->hwnd) return 0;
    return SendMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

}  // namespace velmora::platform
