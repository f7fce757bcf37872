// Native windows and their message listener chain.
#include "shell/window.h"

#include <algorithm>

#include "platform/display.h"
#include "platform/window_manager.h"
#include "platform/window_placement.h"
#include "resources/globals.h"

namespace velmora {

using namespace platform;

namespace {
// The property name under which the handle keeps its CWindow pointer, read back by
// StaticWindowProc.
const char kObjectProperty[] = "core";  // the window's CWindow

// Run during static initialisation: the comma expression registers a release that empties the
// window list and leaves true to store.
const bool kWindowListRegistered =
    (RegisterGlobalRelease(GlobalSlot::kWindowList, [] { g_windowList.clear(); }), true);
}  // namespace

// Top-level windows in the order they were made; the text field listens to the front one.
std::deque<CWindow*> g_windowList;

CWindow::~CWindow() { Destroy(); }

// The primary screen's size in pixels, read again on WM_DISPLAYCHANGE.
void CWindow::ReadDesktopSize() {
    const HDC screen = platform::GetDC(nullptr);
    m_desktopWidth = GetDeviceCaps(screen, HORZRES);
    m_desktopHeight = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(nullptr, screen);
}

bool CWindow::Create(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, HICON icon,
                     const std::string& className, const std::string& title, uint32_t style, int32_t showCommand,
                     HWND parent) {
    // Calling Create again first releases the earlier handle, class and list entry.
    Destroy();
    style |= WS_CLIPCHILDREN;
    m_className = className;
    m_style = style;
    m_showCommand = showCommand;
    m_parent = parent;
    ReadDesktopSize();
    // A size below 0 fits no desktop; refused before any arithmetic on it
    // (a HEIGHT of -2147483648 would overflow the centring).
    if (clientWidth < 0 || clientHeight < 0) return true;

    int32_t outerWidth = m_desktopWidth, outerHeight = m_desktopHeight;
    // A zero width or height makes the window desktop-sized; its frame is then set after creation.
    if (clientWidth != 0 && clientHeight != 0) {
        RECT outer{0, 0, clientWidth, clientHeight};
        AdjustWindowRect(&outer, style, false);
        outerWidth = outer.right - outer.left;
        outerHeight = outer.bottom - outer.top;
        m_frameWidth = outerWidth - clientWidth;
        m_frameHeight = outerHeight - clientHeight;
    }
    // A window larger than the desktop is refused.
    if (outerWidth > m_desktopWidth || outerHeight > m_desktopHeight) return true;

    // e.g. desktop width 1920 and outer width 816 give x = 552.
    if (x == kCentered) x = (m_desktopWidth - outerWidth) / 2;
    if (y == kCentered) y = (m_desktopHeight - outerHeight) / 2;
    m_x = x;
    m_y = y;
    m_clientWidth = clientWidth;
    m_clientHeight = clientHeight;
    // A desktop-sized window takes the desktop's shape: 0 / 0 would make the aspect lock undefined.
    m_aspectRatio = clientWidth != 0 && clientHeight != 0
                        ? static_cast<float>(clientWidth) / static_cast<float>(clientHeight)
                        : static_cast<float>(m_desktopWidth) / static_cast<float>(m_desktopHeight);

    WNDCLASS windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = StaticWindowProc;
    windowClass.hIcon = icon;
    windowClass.lpszClassName = m_className.c_str();
    // On failure the name is cleared so that Destroy does not unregister a class owned by another
    // window.
    if (RegisterClass(&windowClass) == 0) {
        m_className.clear();  // the name belongs to another window
        return true;
    }
    m_handle = CreateWindowEx(0, m_className.c_str(), title.c_str(), style, x, y, outerWidth, outerHeight, parent,
                              this);
    // Destroy here also unregisters the class just registered.
    if (!m_handle) {  // no window is a failure, never a success without a handle
        Destroy();
        return true;
    }
    // Until this property is set, messages other than WM_CREATE find no object and go to
    // DefWindowProc.
    SetProp(m_handle, kObjectProperty, this);
    ShowWindow(m_handle, showCommand);
    m_dc = platform::GetDC(m_handle);
    if (clientWidth == 0 || clientHeight == 0) {
        m_frameWidth = outerWidth - m_desktopWidth;
        m_frameHeight = outerHeight - m_desktopHeight;
    }
    // Once, however often the window is made again.
    if (!parent && std::find(g_windowList.begin(), g_windowList.end(), this) == g_windowList.end())
        g_windowList.push_back(this);
    return false;
}

// The frame is recomputed for the new style; the stored position and client size stay as they
// were.
void CWindow::SetWindowRect(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, uint32_t style) {
    RECT outer{0, 0, clientWidth, clientHeight};
    AdjustWindowRect(&outer, style, false);
    const int32_t outerWidth = outer.right - outer.left, outerHeight = outer.bottom - outer.top;
    m_frameWidth = outerWidth - clientWidth;
    m_frameHeight = outerHeight - clientHeight;
    if (x == kCentered) x = (m_desktopWidth - outerWidth) / 2;
    if (y == kCentered) y = (m_desktopHeight - outerHeight) / 2;
    SetWindowLong(m_handle, GWL_STYLE, static_cast<int32_t>(style));
    SetWindowPos(m_handle, nullptr, x, y, outerWidth, outerHeight,
                 SWP_NOCOPYBITS | SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOZORDER);
}

// Can be called repeatedly: the handle and class name are cleared once released.
void CWindow::Destroy() {
    // A window made again joins the list again, at its end.
    g_windowList.erase(std::remove(g_windowList.begin(), g_windowList.end(), this), g_windowList.end());
    if (m_handle) {
        ReleaseDC(m_handle, m_dc);
        m_dc = nullptr;
        RemoveProp(m_handle, kObjectProperty);
        DestroyWindow(m_handle);
        m_handle = nullptr;
    }
    if (!m_className.empty()) {
        UnregisterClass(m_className.c_str());
        m_className.clear();
    }
}

void CWindow::AddListener(const void* key, Listener listener) {
    // A second listener under the same key replaces the first.
    m_listeners[key] = std::move(listener);
}

void CWindow::RemoveListener(const void* key) {
    m_listeners.erase(key);
}

// The base passes every message on to DefWindowProc.
bool CWindow::WindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return true;
}

LRESULT CWindow::StaticWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (!window) return 0;
    auto* self = static_cast<CWindow*>(
        message == WM_CREATE ? reinterpret_cast<const CREATESTRUCT*>(lParam)->lpCreateParams
                             : GetProp(window, kObjectProperty));
    if (!self) return DefWindowProc(window, message, wParam, lParam);
    if (message == WM_DISPLAYCHANGE) self->ReadDesktopSize();

    LRESULT result = 0;
    // A listener may add or remove listeners, itself included: walk by key and call a copy.
    for (auto it = self->m_listeners.begin(); it != self->m_listeners.end();) {
        const void* key = it->first;
        const Listener listener = it->second;
        if (!listener(window, message, wParam, lParam, result)) return result;
        // Resuming after the key holds even if that listener erased itself or others.
        it = self->m_listeners.upper_bound(key);
    }
    if (!self->WindowProc(window, message, wParam, lParam, result)) return result;
    return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace velmora
