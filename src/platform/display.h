// Screen and monitor information, shaped like the Windows calls of the same
// names. The desktop size (HORZRES, VERTRES) is that of the primary display.
#pragma once
#include "platform/window_types.h"

namespace velmora::platform {

HDC GetDC(HWND window);  // null window: the screen; null when window is not a window
int32_t ReleaseDC(HWND window, HDC dc);
int32_t GetDeviceCaps(HDC dc, int32_t index);  // HORZRES, VERTRES, BITSPIXEL; 0 for others
int32_t GetSystemMetrics(int32_t index);  // SM_CXSCREEN, SM_CYSCREEN, SM_SWAPBUTTON, SM_DIGITIZER (touch.h); 0 for others

HMONITOR MonitorFromRect(const RECT* rect, uint32_t flags);
HMONITOR MonitorFromWindow(HWND window, uint32_t flags);
bool GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);

}  // namespace velmora::platform
