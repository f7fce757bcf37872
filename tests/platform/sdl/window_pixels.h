// Reading back what a window's software surface shows.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <cstring>

#include "platform/sdl/native_window.h"

namespace velmora::platform::testing {

// Copies BytesPerPixel bytes from row y (pitch bytes apart) into a zeroed uint32_t, and SDL_GetRGB
// decodes them by the surface's format. x and y must lie inside the surface.
inline uint32_t WindowPixel(HWND window, int x, int y) {  // as 0x00RRGGBB
    SDL_Surface* surface = SDL_GetWindowSurface(GetNativeWindow(window));
    uint32_t pixel = 0;
    const int size = surface->format->BytesPerPixel;
    std::memcpy(&pixel, static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * size, size);
    uint8_t r, g, b;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return static_cast<uint32_t>(r) << 16 | g << 8 | b;
}

}  // namespace velmora::platform::testing
