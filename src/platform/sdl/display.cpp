// Screen and monitor information from SDL's displays.
#include "platform/display.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "platform/touch.h"
#include "platform/window_placement.h"
#include "platform/sdl/window_state.h"

namespace velmora::platform {

namespace {

// A window's drawing context has the window's handle as its value; the screen's is this one.
const HDC kScreenDc = reinterpret_cast<HDC>(static_cast<uintptr_t>(1));

SDL_Rect PrimaryBounds() {
    SDL_Rect bounds{0, 0, 0, 0};
    if (!EnsureVideo()) SDL_GetDisplayBounds(0, &bounds);
    return bounds;
}

// Monitor handles are the display index plus one, so display 0 never turns into a null handle;
// GetMonitorInfo subtracts the one again.
HMONITOR MonitorOfDisplay(int index) {
    return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(index + 1));
}

// Area shared by the rectangle and the display, in 64 bits so the product cannot overflow; e.g.
// rect 0..100 by 0..100 against a display at x 50, width 200 gives width 50, height 100, area
// 5000.
int64_t Overlap(const RECT& rect, const SDL_Rect& display) {
    const int64_t width = std::min<int64_t>(rect.right, display.x + display.w) - std::max(rect.left, display.x);
    const int64_t height = std::min<int64_t>(rect.bottom, display.y + display.h) - std::max(rect.top, display.y);
    return width > 0 && height > 0 ? width * height : 0;
}

// Each axis gap is 0 when the spans meet; e.g. rect right edge 10 and display x 30 give dx 20.
int64_t Distance(const RECT& rect, const SDL_Rect& display) {  // squared gap between the two
    const int64_t dx = std::max<int64_t>({0, display.x - int64_t(rect.right), int64_t(rect.left) - (display.x + display.w)});
    const int64_t dy = std::max<int64_t>({0, display.y - int64_t(rect.bottom), int64_t(rect.top) - (display.y + display.h)});
    return dx * dx + dy * dy;
}

}  // namespace

// A null window asks for the screen's context; a handle with no window state gets null.
HDC GetDC(HWND window) {
    if (!window) return kScreenDc;
    return FindWindowState(window) ? reinterpret_cast<HDC>(window) : nullptr;
}

// Nothing is held per context, so any non-null one releases with success.
int32_t ReleaseDC(HWND window, HDC dc) {
    return dc ? 1 : 0;
}

// The context is not consulted: every context reports the primary display's size.
int32_t GetDeviceCaps(HDC dc, int32_t index) {
    switch (index) {
    case HORZRES: return PrimaryBounds().w;
    case VERTRES: return PrimaryBounds().h;
    case BITSPIXEL: return 32;
    default: return 0;
    }
}

int32_t GetSystemMetrics(int32_t index) {
    switch (index) {
    case SM_CXSCREEN: return PrimaryBounds().w;
    case SM_CYSCREEN: return PrimaryBounds().h;
    case SM_DIGITIZER: return IsTouchDeviceReady() ? NID_READY | NID_MULTI_INPUT | NID_INTEGRATED_TOUCH : 0;
    default: return 0;  // SM_SWAPBUTTON: the window system has already swapped the buttons
    }
}

// The display with the largest overlap wins, and ties keep the earlier one because the test is
// strict. The nearest display is tracked alongside for the fallback; it starts at display 0, so
// with no readable bounds MONITOR_DEFAULTTONEAREST still gives display 0.
HMONITOR MonitorFromRect(const RECT* rect, uint32_t flags) {
    if (!rect || EnsureVideo()) return nullptr;
    int best = -1, nearest = 0;
    int64_t bestOverlap = 0, nearestDistance = INT64_MAX;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        if (const int64_t overlap = Overlap(*rect, bounds); overlap > bestOverlap) {
            bestOverlap = overlap;
            best = i;
        }
        if (const int64_t distance = Distance(*rect, bounds); distance < nearestDistance) {
            nearestDistance = distance;
            nearest = i;
        }
    }
    if (best >= 0) return MonitorOfDisplay(best);
    switch (flags) {
    case MONITOR_DEFAULTTOPRIMARY: return MonitorOfDisplay(0);
    case MONITOR_DEFAULTTONEAREST: return MonitorOfDisplay(nearest);
    default: return nullptr;
    }
}

HMONITOR MonitorFromWindow(HWND window, uint32_t flags) {
    RECT rect;
    // A window whose rectangle cannot be read maps to the primary display unless the caller asked
    // for null.
    if (!GetWindowRect(window, &rect)) return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorOfDisplay(0);
    return MonitorFromRect(&rect, flags);
}

bool GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
    // A null handle becomes index -1 and is rejected below.
    const int index = static_cast<int>(reinterpret_cast<uintptr_t>(monitor)) - 1;
    SDL_Rect bounds, usable;
    if (!info || EnsureVideo() || index < 0 || SDL_GetDisplayBounds(index, &bounds) != 0) return false;
    // Without a usable area, the work area is the whole display.
    if (SDL_GetDisplayUsableBounds(index, &usable) != 0) usable = bounds;
    info->rcMonitor = {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    info->rcWork = {usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
    return true;
}

}  // namespace velmora::platform
