// Parts of an X11 window's back buffer shown through GLX.
#include "platform/gl/glx_back_buffer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

#include "platform/sdl/x11_connection.h"

namespace velmora::platform {
namespace {

using GetCurrentContext = void* (*)();
using QueryExtensionsString = const char* (*)(Display*, int);
using CopySubBuffer = void (*)(Display*, XID, int, int, int, int);  // x, y from the bottom left

// The X display and window (SDL's GLX drawable) of an X11 window.
bool X11WindowOf(SDL_Window* window, Display** display, Window* drawable) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *drawable = info.info.x11.window;
    return true;
}

bool HasWord(const char* list, const char* word) {
    const size_t length = std::strlen(word);
    for (const char* at = std::strstr(list, word); at; at = std::strstr(at + 1, word)) {
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    }
    return false;
}

}  // namespace

bool CanShowBackBufferParts(SDL_Window* window) {
    Display* display = nullptr;
    Window drawable = 0;
    if (!X11WindowOf(window, &display, &drawable)) return false;
    // SDL may draw through EGL on X11: then there is no GLX context current.
    const auto getCurrentContext = reinterpret_cast<GetCurrentContext>(SDL_GL_GetProcAddress("glXGetCurrentContext"));
    const auto query = reinterpret_cast<QueryExtensionsString>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    if (!getCurrentContext || !getCurrentContext() || !query || !SDL_GL_GetProcAddress("glXCopySubBufferMESA")) {
        return false;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, drawable, &attributes)) return false;
    const char* extensions = query(display, XScreenNumberOfScreen(attributes.screen));
    return extensions && HasWord(extensions, "GLX_MESA_copy_sub_buffer");
}

bool ShowBackBufferPart(SDL_Window* window, int left, int top, int width, int height, int windowHeight) {
    if (width <= 0 || height <= 0) return false;  // nothing to show
    Display* display = nullptr;
    Window drawable = 0;
    const auto copy = reinterpret_cast<CopySubBuffer>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    if (!copy || !X11WindowOf(window, &display, &drawable)) return true;
    const unsigned long errors = CountX11Errors();
    copy(display, drawable, left, windowHeight - top - height, width, height);
    XSync(display, False);  // an error of the copy reaches the handler now
    return CountX11Errors() != errors;
}

}  // namespace velmora::platform
