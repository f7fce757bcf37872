// The clipboard's text through SDL.
#include "platform/sdl/clipboard.h"

#include <SDL.h>

namespace velmora::platform {

std::string GetClipboardText() {
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText()) return std::string();
    char* text = SDL_GetClipboardText();
    std::string copy = text ? text : "";
    SDL_free(text);
    return copy;
}

bool SetClipboardText(const std::string& text) {
    return !SDL_WasInit(SDL_INIT_VIDEO) || SDL_SetClipboardText(text.c_str()) != 0;
}

}  // namespace velmora::platform
