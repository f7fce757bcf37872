// Position, size, show state and title of windows.
#include "platform/window_placement.h"

#include <SDL.h>

#include <algorithm>

#include "platform/window_manager.h"
#include "platform/sdl/window_state.h"
#include "platform/sdl/x11_window.h"

namespace velmora::platform {

namespace {

// Width and Height read the rectangle's size from its edges, so a rectangle stored with a right
// edge left of its left edge gives a negative value.
int32_t Width(const RECT& rect) { return rect.right - rect.left; }
int32_t Height(const RECT& rect) { return rect.bottom - rect.top; }

// True only when the rectangle equals some display's bounds exactly; a display whose bounds cannot
// be read is skipped. For example, a display at (1920,0) sized 1280×1024 matches the rectangle
// {1920,0,3200,1024}.
bool CoversMonitor(const RECT& rect) {
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && rect.left == bounds.x && rect.top == bounds.y &&
            Width(rect) == bounds.w && Height(rect) == bounds.h)
            return true;
    }
    return false;
}

// A minimized window is told a size of zero; otherwise width and height of the recorded rectangle
// go in the low and high words. An unknown window gets no message.
void SendSize(HWND window, uint32_t kind) {
    const WindowState* state = FindWindowState(window);
    if (!state) return;
    const LPARAM size = kind == SIZE_MINIMIZED ? 0 : MAKELPARAM(Width(state->rect), Height(state->rect));
    SendMessage(window, WM_SIZE, kind, size);
}

// Records the window's new rectangle and tells its procedure what changed.
void MoveWindowState(HWND window, const RECT& target) {
    WindowState* state = FindWindowState(window);
    if (!state) return;
    const RECT old = state->rect;
    state->rect = target;
    // normalRect follows only moves made in the normal state, so GetWindowPlacement still reports
    // the rectangle from before maximizing or going full screen.
    if (!state->minimized && !state->maximized && !state->fullScreen) state->normalRect = target;
    // WM_MOVE and WM_SIZE are each sent only for what changed: a pure move sends no WM_SIZE, and a
    // pure resize sends no WM_MOVE.
    if (old.left != target.left || old.top != target.top)
        SendMessage(window, WM_MOVE, 0, MAKELPARAM(target.left, target.top));
    if (Width(old) != Width(target) || Height(old) != Height(target))
        SendSize(window, state->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED);
}

void ShowNative(WindowState& state) {
    // Marks the window visible even when it has no SDL window, as a child has none; a second call
    // does nothing.
    if (state.visible) return;
    state.visible = true;
    if (state.native) SDL_ShowWindow(state.native);
}

}  // namespace

// Returns whether the window was visible before the call, not whether the command succeeded, and
// false for an unknown window.
bool ShowWindow(HWND window, int32_t command) {
    WindowState* state = FindWindowState(window);
    if (!state) return false;
    const bool wasVisible = state->visible;
    switch (command) {
    case SW_HIDE:
        state->visible = false;
        if (state->native) SDL_HideWindow(state->native);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        ShowNative(*state);
        if (state->native) SDL_MinimizeWindow(state->native);
        // WM_SIZE goes out only on the change into minimized; the maximized flag is kept, so
        // restoring later clears both.
        if (!state->minimized) {
            state->minimized = true;
            SendSize(window, SIZE_MINIMIZED);
        }
        break;
    case SW_MAXIMIZE:
        ShowNative(*state);
        if (state->native) SDL_MaximizeWindow(state->native);
        // Maximizing a window that is minimized while still flagged maximized sends SIZE_MAXIMIZED
        // again, since the procedure last heard SIZE_MINIMIZED.
        if (!state->maximized || state->minimized) {
            state->minimized = false;
            state->maximized = true;
            SendSize(window, SIZE_MAXIMIZED);
        }
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        ShowNative(*state);
        // Restoring a window that is neither minimized nor maximized only shows it, with no
        // WM_SIZE and no SDL restore.
        if (state->minimized || state->maximized) {
            if (state->native) SDL_RestoreWindow(state->native);
            state->minimized = false;
            state->maximized = false;
            SendSize(window, SIZE_RESTORED);
        }
        break;
    default:  // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE
        ShowNative(*state);
        break;
    }
    return wasVisible;
}

bool SetWindowPos(HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                  uint32_t flags) {
    WindowState* state = FindWindowState(window);
    if (!state) return false;
    // SWP_NOMOVE keeps the origin and SWP_NOSIZE keeps the size; a negative size becomes zero. For
    // example, rect {10,10,110,60} moved to (50,20) with SWP_NOSIZE becomes {50,20,150,70}.
    RECT target = state->rect;
    if (!(flags & SWP_NOMOVE)) target = {x, y, x + Width(target), y + Height(target)};
    if (!(flags & SWP_NOSIZE)) {
        target.right = target.left + std::max(width, 0);
        target.bottom = target.top + std::max(height, 0);
    }
    if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
    // A window manager asked to switch full screen places the window when it
    // answers, with events that bring its new place and size; without one
    // the window stays as it is. Until then the window is what it was, so that
    // what is drawn for it fits it.
    bool placedByManager = false;
    if (state->native) {
        // Full screen is chosen when the window is unframed and its rectangle exactly covers a
        // display; stateChanges counts each switch either way.
        const bool fullScreen = !IsFramed(state->style) && CoversMonitor(target);
        if (fullScreen != state->fullScreen) {
            state->fullScreen = fullScreen;
            ++state->stateChanges;
            placedByManager = SetNativeFullScreen(state->native, fullScreen, Width(target), Height(target));
        }
        if (!fullScreen && !placedByManager) {
            SDL_SetWindowPosition(state->native, target.left, target.top);
            // SDL is given at least 1×1, while the layer's own record may keep a zero size.
            SDL_SetWindowSize(state->native, std::max(Width(target), 1), std::max(Height(target), 1));
        }
    }
    // When the window manager places the window, the record stays as it was; the sizes and places
    // it reports come later through OnNativeResized and OnNativeMoved.
    if (!placedByManager) MoveWindowState(window, target);
    if (flags & SWP_SHOWWINDOW) ShowWindow(window, SW_SHOW);
    return true;
}

void OnNativeResized(HWND window, int32_t width, int32_t height) {
    WindowState* state = FindWindowState(window);
    // Sizes reported while minimized are ignored, and so is a size equal to the recorded one.
    if (!state || state->minimized) return;
    const RECT current = state->rect;
    if (width == Width(current) && height == Height(current)) return;  // what the layer itself asked for
    // A window manager that placed it (in full screen, maximized) may have
    // moved it without a word of the move: where it stands is asked then.
    int x = current.left, y = current.top;
    if (state->native && (state->fullScreen || state->maximized)) GetNativeWindowPosition(state->native, x, y);
    RECT proposed = {x, y, x + width, y + height};
    if (!state->maximized && !state->fullScreen) {
        // SDL tells of a size only once it has changed, so the procedure may
        // correct it now; the right and bottom edges are taken as the ones dragged.
        const bool wider = width != Width(current), taller = height != Height(current);
        // The edge reported follows which dimensions changed: for example, 800×600 becoming
        // 900×600 gives WMSZ_RIGHT.
        const WPARAM edge = wider && taller ? WMSZ_BOTTOMRIGHT : wider ? WMSZ_RIGHT : WMSZ_BOTTOM;
        SendMessage(window, WM_SIZING, edge, reinterpret_cast<LPARAM>(&proposed));
        // The window is looked up again because its procedure may have destroyed it while handling
        // WM_SIZING.
        state = FindWindowState(window);
        if (!state) return;
        // A rectangle the procedure changed is pushed back to SDL; when SDL then reports that
        // size, it equals the rectangle recorded below and returns early.
        if (Width(proposed) != width || Height(proposed) != height || proposed.left != x || proposed.top != y) {
            SDL_SetWindowPosition(state->native, proposed.left, proposed.top);
            SDL_SetWindowSize(state->native, std::max(Width(proposed), 1), std::max(Height(proposed), 1));
        }
    }
    MoveWindowState(window, proposed);
}

void OnNativeMoved(HWND window, int32_t x, int32_t y) {
    const WindowState* state = FindWindowState(window);
    // A move keeps the recorded size and only shifts the rectangle's origin.
    if (!state || state->minimized || (x == state->rect.left && y == state->rect.top)) return;
    MoveWindowState(window, {x, y, x + Width(state->rect), y + Height(state->rect)});
}

bool GetWindowRect(HWND window, RECT* rect) {
    const WindowState* state = FindWindowState(window);
    if (!state || !rect) return false;
    *rect = state->rect;
    return true;
}

// The client rectangle always starts at (0,0) and has the recorded rectangle's size, since no
// frame is counted.
bool GetClientRect(HWND window, RECT* rect) {
    const WindowState* state = FindWindowState(window);
    if (!state || !rect) return false;
    *rect = {0, 0, Width(state->rect), Height(state->rect)};
    return true;
}

bool GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
    const WindowState* state = FindWindowState(window);
    if (!state || !placement) return false;
    // Minimized is reported ahead of maximized, as a window can carry both flags.
    placement->showCmd = state->minimized ? SW_SHOWMINIMIZED : state->maximized ? SW_MAXIMIZE : SW_SHOWNORMAL;
    placement->rcNormalPosition = state->normalRect;
    return true;
}

bool IsIconic(HWND window) {
    const WindowState* state = FindWindowState(window);
    return state && state->minimized;
}

bool IsZoomed(HWND window) {
    const WindowState* state = FindWindowState(window);
    return state && state->maximized;
}

bool IsWindowVisible(HWND window) {
    const WindowState* state = FindWindowState(window);
    return state && state->visible;
}

bool AdjustWindowRect(RECT* rect, uint32_t style, bool menu) {
    // The rectangle is left unchanged, so client and window rectangles are the same; only a null
    // rectangle fails.
    return rect != nullptr;  // the frame is the window manager's, outside the client area
}

bool ScreenToClient(HWND window, POINT* point) {
    const WindowState* state = FindWindowState(window);
    if (!state || !point) return false;
    // Subtracts the window's origin: a window at (100,50) turns the screen point (130,70) into
    // (30,20); ClientToScreen adds it back.
    point->x -= state->rect.left;
    point->y -= state->rect.top;
    return true;
}

bool ClientToScreen(HWND window, POINT* point) {
    const WindowState* state = FindWindowState(window);
    if (!state || !point) return false;
    point->x += state->rect.left;
    point->y += state->rect.top;
    return true;
}

bool SetWindowText(HWND window, const char* text) {
    WindowState* state = FindWindowState(window);
    if (!state) return false;
    // A null title is stored as an empty string, so GetWindowText never returns a null-based
    // string.
    state->title = text ? text : "";
    if (state->native) SDL_SetWindowTitle(state->native, state->title.c_str());
    return true;
}

std::string GetWindowText(HWND window) {
    const WindowState* state = FindWindowState(window);
    // An unknown window reads as an empty title, the same as a window with no title.
    return state ? state->title : std::string();
}

}  // namespace velmora::platform
