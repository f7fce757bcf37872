// The mouse cursor: Windows' display counter and the position on the screen.
#include "platform/cursor.h"

#include <SDL.h>

#include "platform/window_manager.h"
#include "platform/window_placement.h"
#include "platform/sdl/window_state.h"

namespace velmora::platform {

namespace {

int32_t g_displayCount = 0;  // 0 with a mouse installed, as on Windows
HWND g_cursorWindow = nullptr;

// The window whose client area the mouse position is relative to, if SDL keeps it so.
HWND MouseWindow() {
    if (SDL_Window* focus = SDL_GetMouseFocus()) {
        if (const WindowState* state = FindWindowStateByNativeId(SDL_GetWindowID(focus))) return state->handle;
    }
    return IsWindow(g_cursorWindow) ? g_cursorWindow : nullptr;
}

}  // namespace

void SetCursorWindow(HWND window) {
    g_cursorWindow = window;
}

int32_t ShowCursor(bool show) {
    g_displayCount += show ? 1 : -1;
    if (!EnsureVideo()) SDL_ShowCursor(g_displayCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g_displayCount;
}

bool GetCursorPos(POINT* point) {
    if (!point || EnsureVideo()) return false;
    int x = 0, y = 0;
    if (const HWND window = MouseWindow()) {
        SDL_GetMouseState(&x, &y);
        *point = {x, y};
        return ClientToScreen(window, point);
    }
    SDL_GetGlobalMouseState(&x, &y);
    *point = {x, y};
    return true;
}

bool SetCursorPos(int32_t x, int32_t y) {
    if (EnsureVideo()) return false;
    if (SDL_WarpMouseGlobal(x, y) == 0) return true;
    // Drivers that cannot move the mouse on the screen can within a window.
    HWND target = nullptr;
    for (HWND window : TopLevelWindows()) {
        RECT rect;
        if (GetWindowRect(window, &rect) && x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom)
            target = window;
    }
    if (!target) target = MouseWindow();
    if (!target) return false;
    POINT point{x, y};
    ScreenToClient(target, &point);
    SDL_WarpMouseInWindow(FindWindowState(target)->native, point.x, point.y);
    g_cursorWindow = target;
    return true;
}

}  // namespace velmora::platform
