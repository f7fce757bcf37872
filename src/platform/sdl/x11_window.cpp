// WM_CLASS of X11 windows.
#include "platform/sdl/x11_class_hint.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>

namespace velmora::platform {

void SetX11ClassHint(SDL_Window* window, const std::string& className) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    std::string name = className;  // Xlib takes non-const strings
    XClassHint hint;
    hint.res_name = name.data();
    hint.res_class = name.data();
    XSetClassHint(info.info.x11.display, info.info.x11.window, &hint);
}

}  // namespace velmora::platform
