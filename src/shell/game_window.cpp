// The game window: fitted creation, full screen and the aspect-ratio lock.
#include "shell/game_window.h"

#include <cmath>

#include "platform/display.h"
#include "platform/window_manager.h"
#include "platform/window_placement.h"
#include "resources/float_to_int.h"

namespace velmora {

using namespace platform;

// Fills whichever axis binds, found by comparing the free area's shape with the asked one. For a
// 1920x1080 desktop, a 16x39 frame and 800x600 asked, the free area is 1904x1041 and 1.829 exceeds
// 1.333, so the result is height 1041, width 1388, x (1920-1388)/2 = 266 and y 0. The centring
// uses the desktop size, not the free area.
FittedPlacement FitToDesktop(int32_t desktopWidth, int32_t desktopHeight, int32_t frameWidth, int32_t frameHeight,
                             int32_t askedWidth, int32_t askedHeight) {
    const int32_t availableWidth = desktopWidth - frameWidth;
    const int32_t availableHeight = desktopHeight - frameHeight;
    const float ratio = static_cast<float>(askedWidth) / static_cast<float>(askedHeight);
    FittedPlacement placement{};
    if (static_cast<float>(availableWidth) / static_cast<float>(availableHeight) > ratio) {
        placement.height = availableHeight;
        // Adding 0.5 before the floor rounds halves up, so a product of 1388.5 becomes 1389.
        placement.width = SaturateToInt32(std::floor(static_cast<float>(availableHeight) * ratio + 0.5f));
        placement.x = (desktopWidth - placement.width) / 2;
        placement.y = 0;
    } else {
        placement.width = availableWidth;
        placement.height = SaturateToInt32(std::floor(static_cast<float>(availableWidth) / ratio + 0.5f));
        placement.x = 0;
        placement.y = (desktopHeight - placement.height) / 2;
    }
    return placement;
}

bool KeepAspectWhileSizing(RECT& proposed, uint32_t edge, const RECT& current, int32_t frameWidth,
                           int32_t frameHeight, float aspectRatio, bool widthFromHeight) {
    // In width-from-height mode, only a drag that leaves top and bottom alone switches to
    // height-from-width. In the other mode, any move of left or right keeps it there. So a corner
    // drag stays in the last mode, a pure top or bottom edge always derives the width, and a pure
    // left or right edge always derives the height.
    const bool heightFromWidth = widthFromHeight
                                     ? proposed.top == current.top && proposed.bottom == current.bottom
                                     : proposed.left != current.left || proposed.right != current.right;
    if (heightFromWidth) {
        // frameWidth carries one extra, so this is the client width. With a 16-pixel frame
        // (frameWidth 17) and 4:3, a proposed outer width of 816 gives client 800 and height 600.
        const int32_t height =
            SaturateToInt32(static_cast<float>(proposed.right - proposed.left - frameWidth + 1) / aspectRatio);
        switch (edge) {
        case WMSZ_LEFT: case WMSZ_RIGHT: case WMSZ_BOTTOMLEFT: case WMSZ_BOTTOMRIGHT:
            proposed.bottom = proposed.top + height + frameHeight - 1;
            break;
        // Only the top corners move the top edge; every other listed edge moves the bottom and
        // keeps the top anchored.
        case WMSZ_TOPLEFT: case WMSZ_TOPRIGHT:
            proposed.top = proposed.bottom - height - frameHeight + 1;
            break;
        }
        return false;
    }
    const int32_t width =
        SaturateToInt32(static_cast<float>(proposed.bottom - proposed.top - frameHeight + 1) * aspectRatio);
    // Left-side corners move the left edge and keep the right anchored; the other listed edges
    // move the right. An edge not listed leaves the rectangle as proposed.
    switch (edge) {
    case WMSZ_TOPLEFT: case WMSZ_BOTTOMLEFT:
        proposed.left = proposed.right - width - frameWidth + 1;
        break;
    case WMSZ_TOP: case WMSZ_TOPRIGHT: case WMSZ_BOTTOM: case WMSZ_BOTTOMRIGHT:
        proposed.right = proposed.left + width + frameWidth - 1;
        break;
    }
    return true;
}

bool CGameWindow::Create(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, HICON icon,
                         const std::string& className, const std::string& title, uint32_t style,
                         int32_t showCommand, HWND parent) {
    if (!CWindow::Create(x, y, clientWidth, clientHeight, icon, className, title, style, showCommand, parent))
        return false;
    // This also keeps FitToDesktop from dividing by a zero asked height.
    if (clientWidth <= 0 || clientHeight <= 0) return true;  // no shape to fit
    const FittedPlacement fitted = FitToDesktop(GetDesktopWidth(), GetDesktopHeight(), GetFrameWidth(),
                                                GetFrameHeight(), clientWidth, clientHeight);
    return CWindow::Create(fitted.x, fitted.y, fitted.width, fitted.height, icon, className, title, style,
                           showCommand, parent);
}

void CGameWindow::ToggleFullScreen() {
    const HWND window = GetHandle();
    // A minimized window is restored first, so that the placement read and the resize that follow
    // apply to the restored window.
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    const uint32_t flags = SWP_NOCOPYBITS | SWP_SHOWWINDOW | SWP_FRAMECHANGED;
    if (!m_fullScreen) {
        m_fullScreen = true;
        // The style changes before SetWindowPos, whose SWP_FRAMECHANGED makes the frameless style
        // take effect together with the move.
        SetWindowLong(window, GWL_STYLE, static_cast<int32_t>(WS_POPUP | WS_CLIPCHILDREN));
        WINDOWPLACEMENT placement;
        GetWindowPlacement(window, &placement);
        MONITORINFO monitor;
        // The monitor comes from the window's normal (restored) rectangle, so the window covers
        // the monitor it sat on.
        if (!GetMonitorInfo(MonitorFromRect(&placement.rcNormalPosition, MONITOR_DEFAULTTONEAREST), &monitor)) return;
        const RECT& area = monitor.rcMonitor;  // the whole monitor, not its work area
        SetWindowPos(window, HWND_TOPMOST, area.left, area.top, area.right - area.left, area.bottom - area.top, flags);
        return;
    }
    m_fullScreen = false;
    // Not hidden meanwhile: a hidden X11 window is let go by the window
    // manager, and showing it again waits for the window manager.
    SetWindowLong(window, GWL_STYLE, static_cast<int32_t>(GetStyle()));
    // The outer size is rebuilt from the client size under the restored style, giving back the
    // client area at the base-class position. HWND_NOTOPMOST undoes the topmost order set on
    // entry.
    RECT outer{0, 0, GetClientWidth(), GetClientHeight()};
    AdjustWindowRect(&outer, GetStyle(), false);
    SetWindowPos(window, HWND_NOTOPMOST, CWindow::GetX(), CWindow::GetY(), outer.right - outer.left,
                 outer.bottom - outer.top, flags);
}

// Full screen was asked for and the window covers its monitor.
bool CGameWindow::IsFullScreen() const {
    if (!m_fullScreen) return false;
    RECT rect;
    MONITORINFO monitor;
    // Any failed read counts as not full screen.
    return GetWindowRect(GetHandle(), &rect) &&
           GetMonitorInfo(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &monitor) &&
           rect.left == monitor.rcMonitor.left && rect.top == monitor.rcMonitor.top &&
           rect.right == monitor.rcMonitor.right && rect.bottom == monitor.rcMonitor.bottom;
}

bool CGameWindow::WindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message != WM_SIZING || !m_fixedAspectRatio) return true;
    RECT outer{0, 0, GetClientWidth(), GetClientHeight()};
    AdjustWindowRect(&outer, GetStyle(), false);
    // The plus one gives the frame size plus one that KeepAspectWhileSizing expects.
    const int32_t frameWidth = outer.right - outer.left - GetClientWidth() + 1;
    const int32_t frameHeight = outer.bottom - outer.top - GetClientHeight() + 1;
    RECT current;
    GetWindowRect(window, &current);
    // lParam points at the proposed rectangle, which is corrected in place. The returned mode is
    // kept in m_sizingMode, so the next WM_SIZING, in this drag or a later one, starts from it.
    m_sizingMode = KeepAspectWhileSizing(*reinterpret_cast<RECT*>(lParam), static_cast<uint32_t>(wParam), current,
                                         frameWidth, frameHeight, GetAspectRatio(), m_sizingMode);
    return true;
}

}  // namespace velmora
