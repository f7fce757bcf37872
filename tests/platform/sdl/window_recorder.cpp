// The recording window class of the window layer's tests.
#include "platform/sdl/window_recorder.h"

#include <SDL.h>

#include "platform/sdl/message_queue.h"
#include "platform/sdl/native_window.h"
#include "platform/sdl/window_manager.h"

namespace velmora::platform::testing {

const char kRecorderClass[] = "VelmoraRecorder";

std::vector<Recorded>& Log() {
    static std::vector<Recorded> log;
    return log;
}

std::function<bool(HWND, uint32_t, WPARAM, LPARAM, LRESULT&)>& Hook() {
    static std::function<bool(HWND, uint32_t, WPARAM, LPARAM, LRESULT&)> hook;
    return hook;
}

namespace {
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
    Log().clear();
    return window;
}

void PumpAndDispatch() {
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) break;
        DispatchMessage(&message);
    }
}

void PushWindowEvent(HWND window, uint8_t event, int32_t data1, int32_t data2) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(GetNativeWindow(window));
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    SDL_PushEvent(&e);
}

}  // namespace velmora::platform::testing
