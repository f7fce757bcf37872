// What the rest of the platform layer (the GPU device) needs of a window's
// SDL window. Only src/platform includes this header.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/window_types.h"

struct SDL_Window;

namespace velmora::platform {

// A picture of 32-bit pixels, bytes B, G, R, X, in tight rows, top row first.
struct SPicture {
    const uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
};

// Whoever draws a window by other means than its software surface (the GPU
// swap chain, through OpenGL) shows pictures on it the same way: SDL forbids
// mixing the software surface and OpenGL on one window.
class IPicturePresenter {
public:
    virtual ~IPicturePresenter() = default;
    // Draws the picture scaled into target (client coordinates), the rest of
    // the client area black, and shows it. Main thread; true on failure.
    [[nodiscard]] virtual bool PresentPicture(SDL_Window* window, const SPicture& picture, const RECT& target) = 0;
};

// The window's presenter from now on; it stops presenting when it is destroyed.
void SetPicturePresenter(HWND window, std::weak_ptr<IPicturePresenter> presenter);
// Shows the picture as PresentPicture says, through the window's presenter,
// else through its software surface. True on failure.
[[nodiscard]] bool PresentPicture(HWND window, const SPicture& picture, const RECT& target);

// The SDL window of a top-level window; null for a child window or a handle that is not a window.
SDL_Window* GetNativeWindow(HWND window);

// Counts the changes that may have left the window showing another picture
// than the last one drawn into it: its SDL window made again, a change of its
// size or of full screen, an expose. A picture kept in the window holds only
// while the count stays the same. 0 for a handle that is not a window.
uint32_t GetWindowStateChanges(HWND window);

// Makes the window's SDL window one that OpenGL can draw into. SDL fixes that
// when a window is made, so the SDL window is made again, with the same
// handle, title, place, size and show state. Set the SDL_GL attributes first.
// True on failure; the window then keeps its old SDL window.
[[nodiscard]] bool EnableOpenGl(HWND window);

// Keeps SDL's OpenGL library, and so the driver, loaded while SDL's video
// runs (it runs until the process ends). SDL may unload it with its last
// OpenGL window (its EGL-based drivers do), and a driver unloaded mid-run
// loses its one-time tables and is loaded again by the next window. Call it
// once an OpenGL window exists.
void KeepOpenGlLoaded();

}  // namespace velmora::platform
