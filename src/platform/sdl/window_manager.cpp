// The window registry: classes, windows, properties and synchronous messages.
#include "platform/window_manager.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/sdl/native_window.h"
#include "platform/virtual_keys.h"
#include "platform/window_placement.h"
#include "platform/sdl/window_state.h"
#include "platform/sdl/x11_connection.h"
#include "platform/sdl/x11_event_passes.h"
#include "platform/sdl/x11_window.h"

namespace velmora::platform {

namespace {

const char kHandleKey[] = "velmora.hwnd";  // the SDL window's data that names its handle

std::map<std::string, WNDCLASS>& Classes() {
    static std::map<std::string, WNDCLASS> classes;
    return classes;
}

// Handles count up from here and are never reused, so a stale handle never
// reaches a newer window. The small values stay free for HWND_TOPMOST and the like.
uintptr_t g_nextWindowHandle = 0x10000;
std::map<HWND, std::unique_ptr<WindowState>>& Windows() {  // ordered by handle: creation order
    static std::map<HWND, std::unique_ptr<WindowState>> windows;
    return windows;
}

HWND g_focus = nullptr;
std::thread::id g_windowThread;

uint32_t NativeFlags(uint32_t style) {
    uint32_t flags = SDL_WINDOW_HIDDEN;  // shown by ShowWindow, once the class name is set
    if (!IsFramed(style)) flags |= SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    return flags;
}

// Makes the SDL window of state; true on failure.
bool CreateNative(WindowState& state, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t extraFlags) {
    const int nativeX = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : x;
    const int nativeY = y == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : y;
    SDL_Window* native = SDL_CreateWindow(state.title.c_str(), nativeX, nativeY, std::max(width, 1),
                                          std::max(height, 1), NativeFlags(state.style) | extraFlags);
    if (!native) {
        std::fprintf(stderr, "window: cannot create a %dx%d window: %s\n", width, height, SDL_GetError());
        return true;
    }
    SDL_SetWindowData(native, kHandleKey, state.handle);
    SetX11ClassHint(native, state.className);
    BoundX11EventPasses(native);
    state.native = native;
    ++state.stateChanges;
    return false;
}

void ReadNativeRect(WindowState& state) {
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(state.native, &x, &y);
    SDL_GetWindowSize(state.native, &width, &height);
    state.rect = {x, y, x + width, y + height};
    state.normalRect = state.rect;
}

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;  // an empty value counts as unset, as SDL takes it
}

// The video driver the environment offers, so that SDL does not probe the
// others first: a Wayland probe with no compositor prints an error although
// X11 then works. A display that does not open leaves the game unseen, as
// SDL's own order would. Null leaves SDL its own order (a driver the user
// named, or both displays at hand).
const char* OfferedVideoDriver() {
    const char* hinted = SDL_GetHint(SDL_HINT_VIDEODRIVER);  // the environment's too
    if (hinted && *hinted) return nullptr;
    const bool x11 = IsSet("DISPLAY"), wayland = IsSet("WAYLAND_DISPLAY");
    if (x11 && !wayland) return "x11,offscreen";
    if (wayland && !x11) return "wayland,offscreen";
    if (!x11 && !wayland) return "kmsdrm,offscreen";  // a console's screen, else none
    return nullptr;
}

}  // namespace

bool EnsureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return false;
    // Signals end the process as they would any program, and closing the
    // last window is a message like any other, not a quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");  // compositions longer than 32 bytes come whole
    // Window surfaces (the software renderer's, the message boxes') are plain
    // memory: left to itself, SDL would first make an OpenGL context to see
    // whether to draw them as textures, starting the GL driver, which the
    // game may have refused for want of threads or address space.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const char* offered = OfferedVideoDriver();
    // Over an empty SDL_VIDEODRIVER too, which a plain hint would not replace.
    if (offered) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, offered, SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "video: %s\n", SDL_GetError());
        return true;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (offered && driver && std::strcmp(driver, "offscreen") == 0)
        std::fprintf(stderr, "video: no display to show the game on; it runs unseen\n");
    if (driver && std::strcmp(driver, "x11") == 0) WatchX11Connection();
    // SDL starts text input; it stays off until an input-method context is taken (imm.h).
    SDL_StopTextInput();
    g_windowThread = std::this_thread::get_id();
    return false;
}

bool IsWindowThread() {
    return std::this_thread::get_id() == g_windowThread;
}

WindowState* FindWindowState(HWND window) {
    auto it = Windows().find(window);
    return it == Windows().end() ? nullptr : it->second.get();
}

WindowState* FindWindowStateByNativeId(uint32_t nativeWindowId) {
    SDL_Window* native = SDL_GetWindowFromID(nativeWindowId);
    if (!native) return nullptr;
    return FindWindowState(static_cast<HWND>(SDL_GetWindowData(native, kHandleKey)));
}

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> result;
    for (const auto& [handle, state] : Windows())
        if (state->native) result.push_back(handle);
    return result;
}

void SetFocusWindow(HWND window) {
    g_focus = window;
}

ATOM RegisterClass(const WNDCLASS* windowClass) {
    if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName || !*windowClass->lpszClassName)
        return 0;
    auto [it, added] = Classes().emplace(windowClass->lpszClassName, *windowClass);
    if (!added) return 0;
    it->second.lpszClassName = it->first.c_str();
    return static_cast<ATOM>(0xC000 + Classes().size() % 0x3FFF);  // Windows' range of class atoms
}

bool UnregisterClass(const char* className) {
    if (!className) return false;
    auto it = Classes().find(className);
    if (it == Classes().end()) return false;
    for (const auto& entry : Windows())
        if (entry.second->className == className) return false;
    Classes().erase(it);
    return true;
}

HWND CreateWindowEx(uint32_t exStyle, const char* className, const char* title, uint32_t style, int32_t x,
                    int32_t y, int32_t width, int32_t height, HWND parent, void* param) {
    if (!className) return nullptr;
    auto cls = Classes().find(className);
    if (cls == Classes().end()) return nullptr;
    const WindowState* parentState = FindWindowState(parent);
    if (parent && !parentState) return nullptr;
    const bool child = (style & WS_CHILD) != 0;
    if (child && !parentState) return nullptr;
    if (!child && EnsureVideo()) return nullptr;

    auto state = std::make_unique<WindowState>();
    state->handle = reinterpret_cast<HWND>(g_nextWindowHandle++);
    state->className = className;
    state->procedure = cls->second.lpfnWndProc;
    state->parent = parent;
    state->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    state->exStyle = exStyle;
    state->title = title ? title : "";
    if (child) {
        const int32_t left = parentState->rect.left + x, top = parentState->rect.top + y;
        state->rect = {left, top, left + std::max(width, 0), top + std::max(height, 0)};
        state->normalRect = state->rect;
    } else {
        if (CreateNative(*state, x, y, width, height, 0)) return nullptr;
        ReadNativeRect(*state);
    }
    const HWND handle = state->handle;
    const RECT rect = state->rect;
    Windows().emplace(handle, std::move(state));
    SetWindowLive(handle, true);

    CREATESTRUCT create;
    create.lpCreateParams = param;
    create.hwndParent = parent;
    create.x = x;
    create.y = y;
    create.cx = width;
    create.cy = height;
    create.style = style;
    create.lpszName = title;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    if (SendMessage(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (!IsWindow(handle)) return nullptr;  // the procedure destroyed it
    SendMessage(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
    SendMessage(handle, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
    if (IsWindow(handle) && (style & WS_VISIBLE)) ShowWindow(handle, SW_SHOW);
    return IsWindow(handle) ? handle : nullptr;
}

bool DestroyWindow(HWND window) {
    WindowState* state = FindWindowState(window);
    if (!state || state->destroying) return false;
    state->destroying = true;
    SendMessage(window, WM_DESTROY, 0, 0);
    std::vector<HWND> owned;
    for (const auto& [handle, other] : Windows())
        if (other->parent == window) owned.push_back(handle);
    for (HWND handle : owned) DestroyWindow(handle);

    auto it = Windows().find(window);
    SDL_Window* native = it->second->native;
    Windows().erase(it);
    SetWindowLive(window, false);
    if (g_focus == window) g_focus = nullptr;
    if (native) SDL_DestroyWindow(native);
    return true;
}

bool IsWindow(HWND window) {
    return FindWindowState(window) != nullptr;
}

HWND GetParent(HWND window) {
    const WindowState* state = FindWindowState(window);
    return state ? state->parent : nullptr;
}

bool SetProp(HWND window, const char* name, void* value) {
    WindowState* state = FindWindowState(window);
    if (!state || !name) return false;
    state->properties[name] = value;
    return true;
}

void* GetProp(HWND window, const char* name) {
    const WindowState* state = FindWindowState(window);
    if (!state || !name) return nullptr;
    auto it = state->properties.find(name);
    return it == state->properties.end() ? nullptr : it->second;
}

void* RemoveProp(HWND window, const char* name) {
    WindowState* state = FindWindowState(window);
    if (!state || !name) return nullptr;
    auto it = state->properties.find(name);
    if (it == state->properties.end()) return nullptr;
    void* value = it->second;
    state->properties.erase(it);
    return value;
}

LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    const WindowState* state = FindWindowState(window);
    if (!state) return 0;
    return state->procedure(window, message, wParam, lParam);
}

LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(window, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (1 << 29))) SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    default:
        return 0;
    }
}

int32_t GetWindowLong(HWND window, int32_t index) {
    const WindowState* state = FindWindowState(window);
    if (!state || index != GWL_STYLE) return 0;
    uint32_t style = state->style;
    if (state->visible) style |= WS_VISIBLE;
    if (state->minimized) style |= WS_MINIMIZE;
    if (state->maximized) style |= WS_MAXIMIZE;
    return static_cast<int32_t>(style);
}

int32_t SetWindowLong(HWND window, int32_t index, int32_t value) {
    WindowState* state = FindWindowState(window);
    if (!state || index != GWL_STYLE) return 0;
    const int32_t previous = GetWindowLong(window, index);
    state->style = static_cast<uint32_t>(value) & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    if (state->native) {
        SDL_SetWindowBordered(state->native, IsFramed(state->style) ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(state->native, (state->style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    }
    return previous;
}

HWND GetFocus() {
    return IsWindow(g_focus) ? g_focus : nullptr;
}

HWND GetForegroundWindow() {
    HWND window = GetFocus();
    for (const WindowState* state = FindWindowState(window); state && !state->native;
         state = FindWindowState(state->parent))
        window = state->parent;
    return window;
}

void LoseNativeWindow(HWND window) {
    WindowState* state = FindWindowState(window);
    if (!state || !state->native) return;
    SDL_Window* gone = state->native;
    SDL_SetWindowData(gone, kHandleKey, nullptr);  // its late events name no window of ours
    // The OpenGL context drawing to it lets go (no wait): it then draws to its own window again.
    if (SDL_GL_GetCurrentWindow() == gone) SDL_GL_MakeCurrent(gone, nullptr);
    state->native = nullptr;
}

SDL_Window* GetNativeWindow(HWND window) {
    const WindowState* state = FindWindowState(window);
    return state ? state->native : nullptr;
}

uint32_t GetWindowStateChanges(HWND window) {
    const WindowState* state = FindWindowState(window);
    return state ? state->stateChanges : 0;
}

bool EnableOpenGl(HWND window) {
    WindowState* state = FindWindowState(window);
    if (!state || !state->native) return true;
    if (SDL_GetWindowFlags(state->native) & SDL_WINDOW_OPENGL) return false;
    SDL_Window* old = state->native;
    const RECT rect = state->rect;
    if (CreateNative(*state, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     SDL_WINDOW_OPENGL)) {
        state->native = old;
        return true;
    }
    KeepOpenGlLoaded();
    if (state->fullScreen)
        (void)SetNativeFullScreen(state->native, true, rect.right - rect.left, rect.bottom - rect.top);
    if (state->visible) {
        SDL_ShowWindow(state->native);
        if (state->minimized) SDL_MinimizeWindow(state->native);
        if (state->maximized) SDL_MaximizeWindow(state->native);
    }
    SDL_DestroyWindow(old);
    return false;
}

void KeepOpenGlLoaded() {
    static const bool kept = SDL_GL_LoadLibrary(nullptr) == 0;  // one more use than SDL's windows count
    (void)kept;
}

}  // namespace velmora::platform
