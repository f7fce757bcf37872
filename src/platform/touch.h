// Touch input shaped like the Windows touch calls: SDL finger events become
// WM_TOUCH messages, one TOUCHINPUT record per event, for windows that asked
// for them. BOOL results are true on success. Window thread only.
#pragma once
#include <cstdint>

#include "platform/window_types.h"

namespace velmora::platform {

struct HTOUCHINPUT__;
using HTOUCHINPUT = HTOUCHINPUT__*;  // lParam of WM_TOUCH; closed with CloseTouchInputHandle

enum : uint32_t {
    WM_TOUCH = 0x0240,                            // wParam low word: number of records
    WM_TABLET_QUERYSYSTEMGESTURESTATUS = 0x02CC,  // never sent here; answered by the touch listener
};

// GetSystemMetrics(SM_DIGITIZER): NID_READY while a touch device is there.
constexpr int32_t SM_DIGITIZER = 94;
enum : int32_t { NID_INTEGRATED_TOUCH = 0x01, NID_MULTI_INPUT = 0x40, NID_READY = 0x80 };

// RegisterTouchWindow flags (kept, with no effect here).
enum : uint32_t { TWF_FINETOUCH = 0x01, TWF_WANTPALM = 0x02 };

// TOUCHINPUT flags.
enum : uint32_t { TOUCHEVENTF_MOVE = 0x01, TOUCHEVENTF_DOWN = 0x02, TOUCHEVENTF_UP = 0x04, TOUCHEVENTF_PRIMARY = 0x10 };

struct TOUCHINPUT {
    int32_t x = 0, y = 0;  // hundredths of a screen pixel
    void* hSource = nullptr;
    uint32_t dwID = 0;     // the finger, the same from down to up; never shared by two fingers down at once
    uint32_t dwFlags = 0;  // TOUCHEVENTF_
    uint32_t dwMask = 0;
    uint32_t dwTime = 0;   // timeGetTime when the event was translated
    uintptr_t dwExtraInfo = 0;
    uint32_t cxContact = 0, cyContact = 0;
};

// The window gets WM_TOUCH from now on; false when it is not a top-level window.
bool RegisterTouchWindow(HWND window, uint32_t flags);
bool UnregisterTouchWindow(HWND window);
// Copies up to count records of the message into inputs; size must be
// sizeof(TOUCHINPUT). False for an unknown or closed handle.
bool GetTouchInputInfo(HTOUCHINPUT input, uint32_t count, TOUCHINPUT* inputs, int32_t size);
bool CloseTouchInputHandle(HTOUCHINPUT input);

// Whether a touch device is attached; what SM_DIGITIZER reports.
bool IsTouchDeviceReady();
// Tests have no touch screen: this makes the layer report one.
void ForceTouchDevice(bool force);

}  // namespace velmora::platform
