// The clipboard through SDL, which owns the selection while the program runs
// (and keeps its own copy where the video driver has none, as the offscreen one).
#include "platform/clipboard.h"

#include <SDL.h>

namespace velmora::platform {

void SetClipboardText(const std::string& utf8) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;  // SDL would only report an error
    (void)SDL_SetClipboardText(utf8.c_str());
}

std::string GetClipboardText() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText()) return std::string();
    char* text = SDL_GetClipboardText();
    std::string copy = text ? text : "";
    SDL_free(text);
    return copy;
}

}  // namespace velmora::platform
