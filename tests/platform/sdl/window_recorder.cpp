// The recording window class of the window layer's tests.
#include "platform/sdl/window_recorder.h"

#include "platform/sdl/window_events.h"
#include "platform/window_manager.h"

namespace velmora::platform::testing {

const char kRecorderClass[] = "VelmoraRecorder";

// One log shared by every recorder window and test, built on first use; it grows until a caller
// clears it, as MakeWindow does.
std::vector<Recorded>& Log() {
    static std::vector<Recorded> log;
    return log;
}

// Empty until a test sets it; once set, RecorderProc asks it about each message after logging that
// message.
std::function<bool(HWND, uint32_t, WPARAM, LPARAM, LRESULT&)>& Hook() {
    static std::function<bool(HWND, uint32_t, WPARAM, LPARAM, LRESULT&)> hook;
    return hook;
}

namespace {
// Each message is logged before the hook sees it, so a message the hook answers still appears in
// Log(); messages it leaves go to DefWindowProc.
LRESULT RecorderProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    Log().push_back({window, message, wParam, lParam});
    LRESULT result = 0;
    if (Hook() && Hook()(window, message, wParam, lParam, result)) return result;
    return DefWindowProc(window, message, wParam, lParam);
}
}  // namespace

void RegisterRecorderClass() {
    WNDCLASS windowClass;
    windowClass.lpfnWndProc = RecorderProc;
    windowClass.lpszClassName = kRecorderClass;
    RegisterClass(&windowClass);  // 0 after the first time
}

// A null window keeps every entry; otherwise only that window's messages, in arrival order.
std::vector<uint32_t> Messages(HWND window) {
    std::vector<uint32_t> result;
    for (const Recorded& r : Log())
        if (!window || r.window == window) result.push_back(r.message);
    return result;
}

HWND MakeWindow(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style) {
    RegisterRecorderClass();
    HWND window = CreateWindowEx(0, kRecorderClass, "test", style | WS_VISIBLE, x, y, width, height, nullptr, nullptr);
    PumpAndDispatch();  // what SDL says about the new window itself
    // Clearing after the pump drops the creation messages, so a test's log starts with what the
    // test itself causes.
    Log().clear();
    return window;
}

}  // namespace velmora::platform::testing
