// SDL finger events as WM_TOUCH messages with their record handles.
#include "platform/touch.h"

#include <SDL.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/sdl/touch_translator.h"
#include "platform/window_manager.h"
#include "platform/sdl/window_state.h"

namespace velmora::platform {

namespace {

// A message that never reaches its window (destroyed meanwhile) leaves its
// handle open: past this many the oldest go, so the table cannot grow for ever.
constexpr size_t kMaxOpenHandles = 256;

bool g_forced = false;
uintptr_t g_nextTouchHandle = 1;
std::map<uintptr_t, TOUCHINPUT> g_open;                           // handle -> its one record
std::map<std::pair<SDL_TouchID, SDL_FingerID>, uint32_t> g_fingers;  // fingers down -> their ids
uint32_t g_nextFinger = 1;

HTOUCHINPUT AsHandle(uintptr_t key) { return reinterpret_cast<HTOUCHINPUT>(key); }
uintptr_t AsKey(HTOUCHINPUT handle) { return reinterpret_cast<uintptr_t>(handle); }

uint32_t NewFingerId() {
    if (g_nextFinger > 0x7FFFFFFF) g_nextFinger = 1;  // ids stay positive as ints
    return g_nextFinger++;
}

// SDL's 64-bit ids become small ids of our own, distinct while the fingers
// are down. A move or an up whose down was missed still gets an id.
uint32_t FingerId(const SDL_TouchFingerEvent& finger, bool up) {
    const auto key = std::make_pair(finger.touchId, finger.fingerId);
    auto it = g_fingers.find(key);
    if (it == g_fingers.end()) {
        if (up) return NewFingerId();
        it = g_fingers.emplace(key, NewFingerId()).first;
    }
    const uint32_t id = it->second;
    if (up) g_fingers.erase(it);
    return id;
}

HWND TouchWindowOf(const SDL_TouchFingerEvent& finger) {
    if (const WindowState* state = FindWindowStateByNativeId(finger.windowID)) return state->handle;
    return GetFocus();  // older drivers name no window: the one with the focus gets it
}

}  // namespace

bool RegisterTouchWindow(HWND window, uint32_t) {
    WindowState* state = FindWindowState(window);
    if (!state || !state->native) return false;
    state->wantsTouch = true;
    return true;
}

bool UnregisterTouchWindow(HWND window) {
    WindowState* state = FindWindowState(window);
    if (!state) return false;
    state->wantsTouch = false;
    return true;
}

bool GetTouchInputInfo(HTOUCHINPUT input, uint32_t count, TOUCHINPUT* inputs, int32_t size) {
    const auto it = g_open.find(AsKey(input));
    if (it == g_open.end() || !inputs || count == 0 || size != static_cast<int32_t>(sizeof(TOUCHINPUT)))
        return false;
    inputs[0] = it->second;  // each message carries one record
    return true;
}

bool CloseTouchInputHandle(HTOUCHINPUT input) { return g_open.erase(AsKey(input)) != 0; }

bool IsTouchDeviceReady() {
    if (g_forced) return true;
    return SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetNumTouchDevices() > 0;
}

void ForceTouchDevice(bool force) { g_forced = force; }

void TranslateFinger(const SDL_TouchFingerEvent& finger) {
    if (finger.touchId == SDL_MOUSE_TOUCHID) return;  // the mouse posing as a finger
    const bool down = finger.type == SDL_FINGERDOWN;
    const bool up = finger.type == SDL_FINGERUP;
    const uint32_t id = FingerId(finger, up);
    const HWND window = TouchWindowOf(finger);
    const WindowState* state = FindWindowState(window);
    if (!state || !state->wantsTouch) return;

    // SDL gives the position as a fraction of the client area; Windows gives the screen.
    const double width = state->rect.right - state->rect.left;
    const double height = state->rect.bottom - state->rect.top;
    TOUCHINPUT record;
    record.x = static_cast<int32_t>(std::lround((state->rect.left + finger.x * width) * 100.0));
    record.y = static_cast<int32_t>(std::lround((state->rect.top + finger.y * height) * 100.0));
    record.dwID = id;
    record.dwFlags = down ? TOUCHEVENTF_DOWN : up ? TOUCHEVENTF_UP : TOUCHEVENTF_MOVE;
    record.dwTime = timeGetTime();

    while (g_open.size() >= kMaxOpenHandles) g_open.erase(g_open.begin());
    const uintptr_t key = g_nextTouchHandle++;
    g_open.emplace(key, record);
    if (!PostMessage(window, WM_TOUCH, 1, reinterpret_cast<LPARAM>(AsHandle(key)))) g_open.erase(key);
}

}  // namespace velmora::platform
