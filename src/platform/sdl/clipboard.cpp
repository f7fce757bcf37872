// The clipboard through SDL, which owns the selection while the program runs.
#include "platform/sdl/clipboard.h"

#include <SDL.h>

namespace velmora::platform {

void SetClipboardText(const std::string& utf8) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;  // SDL would only report an error
    (void)SDL_SetClipboardText(utf8.c_str());
}

}  // namespace velmora::platform
