// Position, size, show state and title of windows, shaped like the Windows
// calls of the same names (BOOL results true on success). Rectangles are in
// screen coordinates with exclusive right and bottom edges. The window
// manager's frame lies outside the area SDL sizes, so window and client
// rectangles have the same size and AdjustWindowRect adds nothing.
#pragma once
#include <string>

#include "platform/window_types.h"

namespace velmora::platform {

// Shows, hides, minimises, maximises or restores; a change of state sends
// WM_SIZE at once. True when the window was visible before.
bool ShowWindow(HWND window, int32_t command);
// Moves and sizes (unless SWP_NOMOVE or SWP_NOSIZE), sending WM_MOVE and
// WM_SIZE at once for what changed. A window without a frame (WS_POPUP
// without WS_CAPTION) placed over a whole monitor becomes full screen on that
// monitor, as it is on Windows; placed anywhere else it leaves full screen.
// Where a window manager is asked for that switch (X11), the window keeps its
// place and size until the window manager gives it new ones, with WM_MOVE
// and WM_SIZE then. The z-order argument is not used.
bool SetWindowPos(HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                  uint32_t flags);
bool GetWindowRect(HWND window, RECT* rect);
bool GetClientRect(HWND window, RECT* rect);  // left and top 0
bool GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
bool IsIconic(HWND window);  // minimised
bool IsZoomed(HWND window);  // maximised
bool IsWindowVisible(HWND window);
bool AdjustWindowRect(RECT* rect, uint32_t style, bool menu);
bool ScreenToClient(HWND window, POINT* point);
bool ClientToScreen(HWND window, POINT* point);

bool SetWindowText(HWND window, const char* text);  // UTF-8
std::string GetWindowText(HWND window);

}  // namespace velmora::platform
