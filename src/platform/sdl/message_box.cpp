// Message boxes: always on standard error, in a box only on a real display.
#include "platform/sdl/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sdl/native_window.h"

namespace velmora::platform {

namespace {

bool IsHeadlessDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// A box must never wait for a player who is not there: tests and runs
// without a display get none.
bool CanShowBox() {
    const char* suppressed = std::getenv("VELMORA_NO_MESSAGEBOX");
    if (suppressed && std::strcmp(suppressed, "1") == 0) return false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) return !IsHeadlessDriver(SDL_GetCurrentVideoDriver());
    if (IsHeadlessDriver(std::getenv("SDL_VIDEODRIVER"))) return false;
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

uint32_t BoxFlags(uint32_t type) {
    switch (type & 0xF0) {
    case MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
    case MB_ICONINFORMATION: return SDL_MESSAGEBOX_INFORMATION;
    default: return 0;
    }
}

}  // namespace

int32_t MessageBox(HWND owner, const char* text, const char* caption, uint32_t type) {
    text = text ? text : "";
    caption = caption ? caption : "";
    if (*caption)
        std::fprintf(stderr, "%s: %s\n", caption, text);
    else
        std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    if (CanShowBox()) SDL_ShowSimpleMessageBox(BoxFlags(type), caption, text, GetNativeWindow(owner));
    return IDOK;
}

}  // namespace velmora::platform
