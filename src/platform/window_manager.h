// Window classes, windows, their properties and synchronous messages, shaped
// like the Windows calls of the same names. Functions named after Windows
// calls keep their result conventions: a BOOL is true on success, a handle or
// an ATOM is null or 0 on failure. Text is UTF-8. Call them on one thread.
#pragma once
#include <cstdint>

#include "platform/window_types.h"

namespace velmora::platform {

// Registers a class by name; 0 when the name is empty or already registered,
// or when there is no procedure.
ATOM RegisterClass(const WNDCLASS* windowClass);
// False when the class is unknown or still has windows.
bool UnregisterClass(const char* className);

// Creates a window of a registered class. A window without WS_CHILD gets its
// own native window, created hidden; WS_VISIBLE shows it. The procedure gets
// WM_CREATE (lParam: CREATESTRUCT, lpCreateParams = param) before this
// returns, then WM_SIZE and WM_MOVE; WM_CREATE answered with -1 destroys the
// window again. Null when the class is unknown, the parent of a child window
// is not a window, the native window cannot be made, or WM_CREATE refused.
// x or y CW_USEDEFAULT lets the window manager place it.
HWND CreateWindowEx(uint32_t exStyle, const char* className, const char* title, uint32_t style, int32_t x,
                    int32_t y, int32_t width, int32_t height, HWND parent, void* param);
// Sends WM_DESTROY, destroys the child windows, then the window; its queued
// messages are dropped. False when window is not a window.
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);
HWND GetParent(HWND window);

// Named per-window values, as SetProp/GetProp/RemoveProp.
bool SetProp(HWND window, const char* name, void* value);
void* GetProp(HWND window, const char* name);     // null when absent
void* RemoveProp(HWND window, const char* name);  // the value removed, or null

// Calls the window's procedure at once; 0 when window is not a window.
LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
// The default handling: WM_CLOSE destroys the window; WM_SYSCOMMAND closes
// (SC_CLOSE sends WM_CLOSE), minimises, maximises or restores; Alt+F4
// (WM_SYSKEYDOWN with VK_F4) sends SC_CLOSE. Everything else gives 0.
LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

// GWL_STYLE only: the style bits; setting them re-styles the native window
// (WS_POPUP without WS_CAPTION: no frame; WS_THICKFRAME: sizeable). The
// previous value, or 0.
int32_t GetWindowLong(HWND window, int32_t index);
int32_t SetWindowLong(HWND window, int32_t index, int32_t value);

// The window that has the keyboard focus (the last that got WM_SETFOCUS), or null.
HWND GetFocus();
HWND GetForegroundWindow();  // the top-level window of GetFocus

}  // namespace velmora::platform
