// SDL events to window messages, packed as Windows packs them.
#include "platform/sdl/event_translator.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "platform/charset.h"
#include "platform/sdl/imm_translator.h"
#include "platform/sdl/key_map.h"
#include "platform/key_state.h"
#include "platform/message_queue.h"
#include "platform/sdl/touch_translator.h"
#include "platform/virtual_keys.h"
#include "platform/window_manager.h"
#include "platform/window_placement.h"
#include "platform/sdl/window_state.h"
#include "platform/sdl/x11_event_passes.h"

namespace velmora::platform {

namespace {

uint32_t g_buttons = 0;  // MK_ bits of the mouse buttons held, as the events told

HWND WindowOf(uint32_t nativeWindowId) {
    const WindowState* state = FindWindowStateByNativeId(nativeWindowId);
    return state ? state->handle : nullptr;
}

// Keyboard events name the window with the focus; injected ones may name none.
HWND KeyboardWindowOf(uint32_t nativeWindowId) {
    const HWND window = WindowOf(nativeWindowId);
    return window ? window : GetFocus();
}

WPARAM MouseKeys() {
    const SDL_Keymod mod = SDL_GetModState();
    WPARAM keys = g_buttons;
    if (mod & KMOD_SHIFT) keys |= MK_SHIFT;
    if (mod & KMOD_CTRL) keys |= MK_CONTROL;
    return keys;
}

// The control characters that Windows makes of key-downs (text input gives
// only printable ones): Backspace, Tab, Enter, Escape and Ctrl+A..Z; 0 for none.
WPARAM ControlCharacter(uint8_t virtualKey, uint16_t mod) {
    if ((mod & KMOD_CTRL) && virtualKey >= 'A' && virtualKey <= 'Z') return virtualKey - 'A' + 1u;
    switch (virtualKey) {
    case VK_BACK: case VK_TAB: case VK_RETURN: case VK_ESCAPE: return virtualKey;
    default: return 0;
    }
}

void TranslateKey(const SDL_KeyboardEvent& key) {
    const HWND window = KeyboardWindowOf(key.windowID);
    const uint8_t virtualKey = VirtualKeyFromSdl(key.keysym.scancode, key.keysym.sym);
    const bool down = key.type == SDL_KEYDOWN;
    RecordKeyState(virtualKey, down);
    if (!window || virtualKey == 0) return;
    const bool isAlt = virtualKey == VK_LMENU || virtualKey == VK_RMENU;
    const bool altHeld = (key.keysym.mod & KMOD_ALT) != 0;
    // Windows sends the Alt combinations, Alt itself and F10 as system keys.
    const bool system = altHeld || isAlt || virtualKey == VK_F10;
    uint32_t lParam = 1;  // repeat count
    if (IsExtendedKey(key.keysym.scancode)) lParam |= 1u << 24;
    if (altHeld && down) lParam |= 1u << 29;
    if (!down || key.repeat) lParam |= 1u << 30;  // the key was down before
    if (!down) lParam |= 1u << 31;
    const uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    PostMessage(window, message, GenericVirtualKey(virtualKey), static_cast<LPARAM>(lParam));
    if (message != WM_KEYDOWN) return;
    if (const WPARAM character = ControlCharacter(virtualKey, key.keysym.mod))
        PostMessage(window, WM_CHAR, character, static_cast<LPARAM>(lParam));
}

// Text that ends a composition is its result; any other is typing.
void TranslateText(const SDL_TextInputEvent& text) {
    const HWND window = KeyboardWindowOf(text.windowID);
    if (!window || !TranslateCompositionResult(window, text.text)) return;
    for (char16_t unit : Utf8ToUtf16(text.text)) PostMessage(window, WM_CHAR, unit, 1);
}

void TranslateEditingEvent(uint32_t windowId, const char* text) {
    if (const HWND window = KeyboardWindowOf(windowId)) TranslateEditing(window, text ? text : "");
}

// A finger comes as WM_TOUCH only: a tap must not also click.
void TranslateButton(const SDL_MouseButtonEvent& button) {
    if (button.which == SDL_TOUCH_MOUSEID) return;
    const HWND window = WindowOf(button.windowID);
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    RecordKeyState(VirtualKeyFromMouseButton(button.button), down);
    uint32_t mask = 0, downMessage = 0;
    switch (button.button) {
    case SDL_BUTTON_LEFT: mask = MK_LBUTTON; downMessage = WM_LBUTTONDOWN; break;
    case SDL_BUTTON_RIGHT: mask = MK_RBUTTON; downMessage = WM_RBUTTONDOWN; break;
    case SDL_BUTTON_MIDDLE: mask = MK_MBUTTON; downMessage = WM_MBUTTONDOWN; break;
    default: return;  // the X buttons are polled only
    }
    g_buttons = down ? (g_buttons | mask) : (g_buttons & ~mask);
    if (!window) return;
    SetCursorWindow(window);
    PostMessage(window, down ? downMessage : downMessage + 1, MouseKeys(), MAKELPARAM(button.x, button.y));
}

void TranslateMotion(const SDL_MouseMotionEvent& motion) {
    if (motion.which == SDL_TOUCH_MOUSEID) return;
    const HWND window = WindowOf(motion.windowID);
    if (!window) return;
    SetCursorWindow(window);
    PostMessage(window, WM_MOUSEMOVE, MouseKeys(), MAKELPARAM(motion.x, motion.y));
}

// One message of WHEEL_DELTA per notch, so that no notch is lost to a
// reader that takes only single steps. lParam is the cursor on the screen.
void TranslateWheel(const SDL_MouseWheelEvent& wheel) {
    if (wheel.which == SDL_TOUCH_MOUSEID) return;
    const HWND window = WindowOf(wheel.windowID);
    if (!window) return;
    POINT point{wheel.mouseX, wheel.mouseY};
    ClientToScreen(window, &point);
    int32_t notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    const int32_t step = notches > 0 ? WHEEL_DELTA : -WHEEL_DELTA;
    for (; notches != 0; notches -= step / WHEEL_DELTA) {
        const WPARAM wParam = MouseKeys() | (static_cast<WPARAM>(static_cast<uint16_t>(step)) << 16);
        if (!PostMessage(window, WM_MOUSEWHEEL, wParam, MAKELPARAM(point.x, point.y))) return;
    }
}

// A minimise or maximise that the window manager has done already: the
// procedure is asked through WM_SYSCOMMAND, and a refusal undoes it.
void AskForState(HWND window, uint32_t command, bool WindowState::*flag) {
    const WindowState* state = FindWindowState(window);
    if (!state || state->*flag) return;
    SendMessage(window, WM_SYSCOMMAND, command, 0);
    state = FindWindowState(window);
    if (state && !(state->*flag) && state->native) SDL_RestoreWindow(state->native);
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
    const HWND window = WindowOf(event.windowID);
    WindowState* state = FindWindowState(window);
    if (!state) return;
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
        ++state->stateChanges;
        OnNativeResized(window, event.data1, event.data2);
        break;
    case SDL_WINDOWEVENT_MOVED:
        OnNativeMoved(window, event.data1, event.data2);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        ++state->stateChanges;
        if (!state->paintPending) state->paintPending = PostMessage(window, WM_PAINT, 0, 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        AskForState(window, SC_MINIMIZE, &WindowState::minimized);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        AskForState(window, SC_MAXIMIZE, &WindowState::maximized);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (state->minimized || state->maximized) SendMessage(window, WM_SYSCOMMAND, SC_RESTORE, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: {
        const HWND previous = GetFocus();
        if (previous == window) break;
        SetFocusWindow(window);
        SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_LOST:
        ReleaseAllKeys();
        g_buttons = 0;  // as the keys: a button let go elsewhere sends no event
        if (GetFocus() == window) SetFocusWindow(nullptr);
        SendMessage(window, WM_KILLFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    default:
        break;
    }
}

void BroadcastDisplayChange() {
    SDL_Rect bounds{0, 0, 0, 0};
    SDL_GetDisplayBounds(0, &bounds);
    for (HWND window : TopLevelWindows()) SendMessage(window, WM_DISPLAYCHANGE, 32, MAKELPARAM(bounds.w, bounds.h));
}

uint32_t WakeEventType() {
    static const uint32_t type = SDL_RegisterEvents(1);
    return type;
}

}  // namespace

void TranslateEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT: TranslateWindowEvent(event.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKey(event.key); break;
    case SDL_TEXTINPUT: TranslateText(event.text); break;
    case SDL_TEXTEDITING: TranslateEditingEvent(event.edit.windowID, event.edit.text); break;
    case SDL_TEXTEDITING_EXT: TranslateEditingEvent(event.editExt.windowID, event.editExt.text); break;
    case SDL_MOUSEMOTION: TranslateMotion(event.motion); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: TranslateButton(event.button); break;
    case SDL_MOUSEWHEEL: TranslateWheel(event.wheel); break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: TranslateFinger(event.tfinger); break;
    case SDL_DISPLAYEVENT: BroadcastDisplayChange(); break;
    default: break;  // the wake-up event and what the engine does not use
    }
}

void TranslatePendingEvents() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    BeginX11EventPass();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        TranslateEvent(event);
        if (event.type == SDL_TEXTEDITING_EXT) SDL_free(event.editExt.text);  // the taker frees it
    }
}

void WaitForEvents(int32_t timeout) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        BeginX11EventPass();
        SDL_WaitEventTimeout(nullptr, timeout);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
    }
}

void WakeMessageWait() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event event{};
    event.type = WakeEventType();
    SDL_PushEvent(&event);
}

}  // namespace velmora::platform
