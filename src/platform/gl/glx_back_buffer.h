// Showing a part of a window's back buffer without a swap (GLX's
// GLX_MESA_copy_sub_buffer): the back buffer keeps its picture, so the next
// frame need only draw what changed into it. Kept apart because X11's
// headers define common words as macros.
#pragma once

struct SDL_Window;

namespace velmora::platform {

// Whether the window, with which the current context draws through GLX, can
// show parts of its back buffer; false on any other window system.
bool CanShowBackBufferParts(SDL_Window* window);
// Shows the rectangle of the window's back buffer, counted from the window's
// top left, in a window of that height. True when it was not shown: the copy
// could not be made, or the X server refused it.
[[nodiscard]] bool ShowBackBufferPart(SDL_Window* window, int left, int top, int width, int height,
                                      int windowHeight);

}  // namespace velmora::platform
