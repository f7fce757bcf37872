// The window handle the GPU layer is given. Until the window layer hands out
// handles of its own, a handle is the SDL window itself.
#include "platform/window_handle.h"

namespace velmora::platform {

SDL_Window* GetSdlWindow(HWND window) { return reinterpret_cast<SDL_Window*>(window); }

} // namespace velmora::platform
