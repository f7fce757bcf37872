// Pictures shown on a window by its presenter, else through its software surface.
#include <SDL.h>

#include "platform/sdl/native_window.h"
#include "platform/sdl/window_state.h"

namespace velmora::platform {

namespace {

// Returns true on failure, as PresentPicture does.
bool PresentInSoftware(SDL_Window* window, const SPicture& picture, const RECT& target) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return true;
    const SDL_Rect placed{target.left, target.top, target.right - target.left, target.bottom - target.top};
    // Black everywhere the picture does not cover.
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    // The strips above, below, left and right of the picture; on an 800x600 surface with the
    // picture at 80,0 and 640x600, only the two 80-pixel side strips are filled.
    const SDL_Rect strips[4] = {
        {0, 0, surface->w, placed.y},
        {0, placed.y + placed.h, surface->w, surface->h - placed.y - placed.h},
        {0, placed.y, placed.x, placed.h},
        {placed.x + placed.w, placed.y, surface->w - placed.x - placed.w, placed.h},
    };
    for (const SDL_Rect& strip : strips)
        if (strip.w > 0 && strip.h > 0) SDL_FillRect(surface, &strip, black);
    // SDL only reads through the view
    SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(picture.pixels), picture.width,
                                                           picture.height, 32, picture.width * 4,
                                                           SDL_PIXELFORMAT_RGB888);  // bytes B, G, R, X
    if (!view) return true;
    // The pixels are copied as they are, without blending.
    SDL_SetSurfaceBlendMode(view, SDL_BLENDMODE_NONE);
    SDL_Rect into = placed;
    // An unscaled blit is used when the target size matches the picture, and a scaled one
    // otherwise.
    const bool drawn = (placed.w == picture.width && placed.h == picture.height)
                           ? SDL_BlitSurface(view, nullptr, surface, &into) == 0
                           : SDL_BlitScaled(view, nullptr, surface, &into) == 0;
    SDL_FreeSurface(view);
    // True if the blit or the window update failed.
    return !drawn || SDL_UpdateWindowSurface(window) != 0;
}

}  // namespace

void SetPicturePresenter(HWND window, std::weak_ptr<IPicturePresenter> presenter) {
    // The window keeps only a weak reference, so it does not keep the presenter alive; an unknown
    // handle is ignored.
    if (WindowState* state = FindWindowState(window)) state->presenter = std::move(presenter);
}

bool PresentPicture(HWND window, const SPicture& picture, const RECT& target) {
    const WindowState* state = FindWindowState(window);
    // Reports failure when there is no SDL window or no picture to draw.
    if (!state || !state->native || !picture.pixels || picture.width <= 0 || picture.height <= 0) return true;
    // A presenter that no longer exists falls back to the software path.
    if (const std::shared_ptr<IPicturePresenter> presenter = state->presenter.lock())
        return presenter->PresentPicture(state->native, picture, target);
    return PresentInSoftware(state->native, picture, target);
}

}  // namespace velmora::platform
