// Types and constants of the window and message layer. The values are the
// ones the engine's design uses; only those the engine needs are declared.
#pragma once
#include <cstdint>

namespace velmora::platform {

struct HWND__;
struct HDC__;
struct HICON__;
struct HMONITOR__;
using HWND = HWND__*;          // a window; a value is never used again after the window is destroyed
using HDC = HDC__*;            // a window's drawing context, or the screen's
using HICON = HICON__*;        // an application icon (the layer shows none)
using HMONITOR = HMONITOR__*;  // a display
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;

using WNDPROC = LRESULT (*)(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

struct POINT {
    int32_t x = 0, y = 0;
};

struct RECT {  // right and bottom are exclusive
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct MSG {
    HWND hwnd = nullptr;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    uint32_t time = 0;  // timeGetTime when the message was queued
    POINT pt;           // cursor position in screen coordinates at that time
};

struct WNDCLASS {
    uint32_t style = 0;
    WNDPROC lpfnWndProc = nullptr;
    HICON hIcon = nullptr;
    const char* lpszClassName = nullptr;  // UTF-8
};

// lParam of WM_CREATE.
struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HWND hwndParent = nullptr;
    int32_t cy = 0, cx = 0, y = 0, x = 0;
    uint32_t style = 0;
    const char* lpszName = nullptr;   // UTF-8
    const char* lpszClass = nullptr;  // UTF-8
    uint32_t dwExStyle = 0;
};

struct MONITORINFO {
    RECT rcMonitor;
    RECT rcWork;
    uint32_t dwFlags = 0;  // MONITORINFOF_PRIMARY
};

struct WINDOWPLACEMENT {
    uint32_t showCmd = 0;
    RECT rcNormalPosition;  // where the window is when neither minimised, maximised nor full screen
};

// Messages.
enum : uint32_t {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_CONTEXTMENU = 0x007B,
    WM_DISPLAYCHANGE = 0x007E,
    WM_NCLBUTTONDOWN = 0x00A1,
    WM_NCRBUTTONDOWN = 0x00A4,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCOMMAND = 0x0112,
    WM_HSCROLL = 0x0114,
    WM_VSCROLL = 0x0115,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MOUSEWHEEL = 0x020A,
    WM_ENTERMENULOOP = 0x0211,
    WM_EXITMENULOOP = 0x0212,
    WM_SIZING = 0x0214,
    WM_CAPTURECHANGED = 0x0215,
    WM_ENTERSIZEMOVE = 0x0231,
    WM_EXITSIZEMOVE = 0x0232,
    WM_USER = 0x0400,
};

// wParam of WM_SIZE.
enum : uint32_t { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
// wParam of WM_SIZING: the edge being dragged.
enum : uint32_t {
    WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4,
    WMSZ_TOPRIGHT = 5, WMSZ_BOTTOM = 6, WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8,
};
// wParam of WM_SYSCOMMAND (the low four bits are the system's own).
enum : uint32_t { SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_CLOSE = 0xF060, SC_RESTORE = 0xF120 };
// Hit-test codes: wParam of the non-client mouse messages.
enum : uint32_t {
    HTCAPTION = 2, HTSYSMENU = 3, HTHSCROLL = 6, HTVSCROLL = 7, HTMINBUTTON = 8, HTMAXBUTTON = 9, HTCLOSE = 20,
};
// Low word of WM_HSCROLL and WM_VSCROLL: the scroll request.
constexpr uint32_t SB_ENDSCROLL = 8;
// Mouse and modifier bits of the mouse messages' wParam.
enum : uint32_t { MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08, MK_MBUTTON = 0x10 };
constexpr int32_t WHEEL_DELTA = 120;  // one notch of the wheel

// Window styles.
enum : uint32_t {
    WS_OVERLAPPED = 0x00000000,
    WS_POPUP = 0x80000000,
    WS_CHILD = 0x40000000,
    WS_MINIMIZE = 0x20000000,
    WS_VISIBLE = 0x10000000,
    WS_CLIPCHILDREN = 0x02000000,
    WS_MAXIMIZE = 0x01000000,
    WS_CAPTION = 0x00C00000,
    WS_BORDER = 0x00800000,
    WS_SYSMENU = 0x00080000,
    WS_THICKFRAME = 0x00040000,
    WS_MINIMIZEBOX = 0x00020000,
    WS_MAXIMIZEBOX = 0x00010000,
    WS_OVERLAPPEDWINDOW = 0x00CF0000,
};
// Class styles.
enum : uint32_t { CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002 };
constexpr int32_t CW_USEDEFAULT = static_cast<int32_t>(0x80000000);
constexpr int32_t GWL_STYLE = -16;

// ShowWindow commands.
enum : int32_t {
    SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_MAXIMIZE = 3, SW_SHOWNOACTIVATE = 4,
    SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7, SW_SHOWNA = 8, SW_RESTORE = 9, SW_SHOWDEFAULT = 10,
};

// SetWindowPos.
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));
enum : uint32_t {
    SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOACTIVATE = 0x0010,
    SWP_FRAMECHANGED = 0x0020, SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080, SWP_NOCOPYBITS = 0x0100,
};

// Monitors and the screen.
enum : uint32_t { MONITOR_DEFAULTTONULL = 0, MONITOR_DEFAULTTOPRIMARY = 1, MONITOR_DEFAULTTONEAREST = 2 };
constexpr uint32_t MONITORINFOF_PRIMARY = 1;
enum : int32_t { HORZRES = 8, VERTRES = 10, BITSPIXEL = 12 };
enum : int32_t { SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_SWAPBUTTON = 23 };

// Message boxes: the buttons OK, or OK and Cancel.
enum : uint32_t {
    MB_OK = 0x00000000, MB_OKCANCEL = 0x00000001, MB_ICONERROR = 0x00000010, MB_ICONWARNING = 0x00000030,
    MB_ICONINFORMATION = 0x00000040, MB_DEFBUTTON2 = 0x00000100,
};
constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;

// PeekMessage.
enum : uint32_t { PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001 };

// Packing of message parameters, as on Windows.
constexpr uint16_t LOWORD(uintptr_t value) { return static_cast<uint16_t>(value & 0xFFFF); }
constexpr uint16_t HIWORD(uintptr_t value) { return static_cast<uint16_t>((value >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(int32_t low, int32_t high) {
    return static_cast<LPARAM>((static_cast<uint32_t>(low) & 0xFFFF) | ((static_cast<uint32_t>(high) & 0xFFFF) << 16));
}
constexpr int32_t GET_X_LPARAM(LPARAM value) { return static_cast<int16_t>(value & 0xFFFF); }
constexpr int32_t GET_Y_LPARAM(LPARAM value) { return static_cast<int16_t>((value >> 16) & 0xFFFF); }
constexpr int32_t GET_WHEEL_DELTA_WPARAM(WPARAM value) { return static_cast<int16_t>(HIWORD(value)); }

}  // namespace velmora::platform
