// The swap chain: two BGRA textures, buffer 0 drawn into and buffer 1 the
// image last presented. Buffer 0 keeps its picture from present to present.
// Present blits buffer 0 to the window upside down (GL windows count rows
// from the bottom) and, for any non-zero sync interval, shows it at a tick:
// the display's vertical blank where the swap waits for one, else a tick of
// the process's frame pacer, slept to before the swap (the pacer shows a
// frame that answers input at once instead). The pacer counts the present
// either way.
// Told what changed (Present1), it copies only that into buffer 1, and,
// once the window's swaps are seen not to wait for the display and GLX can
// show parts of a back buffer, into the window: its back buffer then keeps
// the whole picture, never swapped, and only the changed part is shown.
// On a window it also presents the window's other pictures (a movie's),
// through a texture of their own, leaving the two buffers as they are.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/d3d11.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_object.h"
#include "platform/gl/gl_texture.h"
#include "platform/frame_pacer.h"
#include "platform/sdl/native_window.h"

namespace velmora::platform {

class CGlSwapChain : public IDXGISwapChain, public IPicturePresenter, public CGlObject {
public:
    // window null: off screen. Width and height 0 take the window's drawable size.
    [[nodiscard]] static HRESULT Create(const std::shared_ptr<CGlContext>& gl, HWND window, uint32_t width,
                                        uint32_t height, std::shared_ptr<CGlSwapChain>* swapChain,
                                        CFramePacer& pacer = GetFramePacer());
    ~CGlSwapChain() override;

    HRESULT Present(uint32_t syncInterval, uint32_t flags) override;
    HRESULT Present1(uint32_t syncInterval, uint32_t flags, const DXGI_PRESENT_PARAMETERS* parameters) override;
    HRESULT GetBuffer(uint32_t index, std::shared_ptr<ID3D11Texture2D>* buffer) override;
    HRESULT ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, DXGI_FORMAT format, uint32_t flags) override;
    bool PresentPicture(SDL_Window* window, const SPicture& picture, const RECT& target) override;

private:
    CGlSwapChain(std::shared_ptr<CGlContext> gl, HWND window, CFramePacer& pacer);
    [[nodiscard]] HRESULT MakeBuffers(uint32_t width, uint32_t height);
    // The source rectangle of the texture, scaled into target (client
    // coordinates) of the draw framebuffer, a window's back buffer.
    void BlitToWindow(CGlTexture2D& texture, const RECT& source, const RECT& target, int windowHeight);
    RECT ChangedArea(const DXGI_PRESENT_PARAMETERS* parameters) const;  // of buffer 0, within it
    // The window as the next present finds it: parts are left when it changed.
    void FollowWindowState(SDL_Window* window, int width, int height);
    // Back to whole swaps, measured again before parts are shown.
    void LeaveParts(SDL_Window* window);
    // Buffer 0 into the window's back buffer: the part that changed where the
    // window keeps the rest; the part of the window to show.
    RECT DrawIntoWindow(const RECT& changed, int width, int height);
    bool ShowInWindow(SDL_Window* window, const RECT& shown, int width, int height);
    void KeepPresentedImage(const RECT& changed);  // buffer 1 takes that part of buffer 0, for captures

    std::shared_ptr<CGlContext> m_gl;
    HWND m_window;                  // looked up at each use: the window layer may make its SDL window again
    CFramePacer& m_pacer;
    std::shared_ptr<CGlTexture2D> m_buffers[2];
    std::shared_ptr<CGlTexture2D> m_picture;  // the last picture presented, kept for the next one of its size
    GLuint m_readFramebuffer = 0;
    uint64_t m_refreshPeriod = 16666667;  // nanoseconds: 60 Hz unless the display says otherwise
    bool m_swapWaits = false;             // the last swap waited for the display's vertical blank
    bool m_presentedWhole = false;        // buffer 1 holds the last presented picture (not so after a resize)
    // The window the next three are about, as it was at the last present.
    struct SWindowState {
        SDL_Window* window = nullptr;
        int width = 0, height = 0;  // of its drawable
        uint32_t changes = 0;       // GetWindowStateChanges
        bool operator==(const SWindowState& o) const {
            return window == o.window && width == o.width && height == o.height && changes == o.changes;
        }
    } m_windowState;
    int m_quickSwaps = 0;                 // its swaps in a row that did not wait for the display
    bool m_showsParts = false;            // it is shown by parts of its back buffer, never swapped
    bool m_windowHolds = false;           // its back buffer holds the last presented picture, pixel for pixel
};

} // namespace velmora::platform
