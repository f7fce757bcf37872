// The layer's record of each window and the registry that holds them. Only
// the platform layer includes this header; windows live on the main thread.
#pragma once
#include <SDL_video.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/native_window.h"
#include "platform/window_types.h"

namespace velmora::platform {

struct WindowState {
    HWND handle = nullptr;
    std::string className;
    WNDPROC procedure = nullptr;
    SDL_Window* native = nullptr;  // null for a child window, which lives inside its parent
    HWND parent = nullptr;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    std::string title;
    std::map<std::string, void*> properties;
    // The client area in screen coordinates as the window's procedure was last
    // told. The window manager draws its frame outside the area SDL sizes, so
    // the layer counts no frame: this is also the window rectangle.
    RECT rect;
    RECT normalRect;  // rect while neither minimised, maximised nor full screen
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool fullScreen = false;
    bool paintPending = false;  // a WM_PAINT waits in the queue
    uint32_t stateChanges = 0;  // GetWindowStateChanges
    bool destroying = false;
    bool wantsTouch = false;    // RegisterTouchWindow: finger events come as WM_TOUCH
    std::weak_ptr<IPicturePresenter> presenter;  // draws pictures when the software surface cannot
};

// A frame and title bar unless a popup without a caption.
inline bool IsFramed(uint32_t style) {
    return !(style & WS_POPUP) || (style & WS_CAPTION) == WS_CAPTION;
}

// Initialises SDL's video once; true on failure (the reason goes to standard error).
[[nodiscard]] bool EnsureVideo();
// True on the thread that initialised video, where windows live.
bool IsWindowThread();

WindowState* FindWindowState(HWND window);  // null unless a live window
WindowState* FindWindowStateByNativeId(uint32_t nativeWindowId);
std::vector<HWND> TopLevelWindows();  // in creation order

// The window's SDL window was destroyed by another program. SDL's own calls
// on it would wait for events that never come (its hide waits for an
// UnmapNotify), so it is left as it is until the process ends, and the
// window goes on without one: nothing asks the window system about it again.
void LoseNativeWindow(HWND window);

// Size and position changes that the window manager made on its own: the
// procedure gets WM_SIZING (when the user sized the window) and then WM_SIZE or WM_MOVE.
void OnNativeResized(HWND window, int32_t width, int32_t height);
void OnNativeMoved(HWND window, int32_t x, int32_t y);

// The keyboard focus as the layer last reported it with WM_SETFOCUS.
void SetFocusWindow(HWND window);

// The window the mouse was last seen over, for drivers that keep the mouse
// position relative to a window without telling which.
void SetCursorWindow(HWND window);

// The queue accepts messages for live windows only, from any thread; a
// window that goes away has its queued messages dropped.
void SetWindowLive(HWND window, bool live);

}  // namespace velmora::platform
