// Presenting, capturing the last presented image, and frame pacing.
#include "platform/gl/gl_swap_chain.h"

#include "platform/gl/glx_back_buffer.h"
#include "platform/sdl/native_window.h"

#include <SDL.h>

#include <algorithm>

namespace velmora::platform {

namespace {

// Swaps in a row that do not wait for the display before the window is
// shown by parts of its back buffer: one that happened to come just before a
// vertical blank should not make a display that waits tear.
constexpr int kQuickSwapsBeforeParts = 8;

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The window's back buffer as the target, whatever the device left bound.
void TargetWindowBackBuffer() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glDisable(GL_SCISSOR_TEST);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace

CGlSwapChain::CGlSwapChain(std::shared_ptr<CGlContext> gl, HWND window, CFramePacer& pacer)
    : m_gl(std::move(gl)), m_window(window), m_pacer(pacer) {}

HRESULT CGlSwapChain::Create(const std::shared_ptr<CGlContext>& gl, HWND window, uint32_t width, uint32_t height,
                             std::shared_ptr<CGlSwapChain>* swapChain, CFramePacer& pacer) {
    swapChain->reset();
    if (!gl->IsOwnerThread()) return DXGI_ERROR_INVALID_CALL;
    if (window && (!GetNativeWindow(window) || EnableOpenGl(window))) return E_INVALIDARG;
    // a display-less device cannot draw to a window
    if (window && gl->UseWindow(GetNativeWindow(window))) return DXGI_ERROR_INVALID_CALL;
    std::shared_ptr<CGlSwapChain> chain(new CGlSwapChain(gl, window, pacer));
    if (window) {
        SDL_DisplayMode mode;
        const int display = SDL_GetWindowDisplayIndex(GetNativeWindow(window));
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
            chain->m_refreshPeriod = 1000000000 / uint64_t(mode.refresh_rate);
        }
    }
    gl->Use();
    glGenFramebuffers(1, &chain->m_readFramebuffer);
    const HRESULT result = chain->ResizeBuffers(2, width, height, DXGI_FORMAT_B8G8R8A8_UNORM, 0);
    if (FAILED(result)) return result;
    if (window) SetPicturePresenter(window, chain);  // SDL would not let a movie draw in software here
    *swapChain = std::move(chain);
    return S_OK;
}

CGlSwapChain::~CGlSwapChain() {
    const GLuint framebuffer = m_readFramebuffer;
    m_gl->RunOnOwner([framebuffer] { glDeleteFramebuffers(1, &framebuffer); });
}

HRESULT CGlSwapChain::MakeBuffers(uint32_t width, uint32_t height) {
    D3D11_TEXTURE2D_DESC desc;
    desc.Width = width;
    desc.Height = height;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
    std::shared_ptr<CGlTexture2D> buffers[2];
    for (auto& buffer : buffers) {
        const HRESULT result = CGlTexture2D::Create(m_gl, desc, nullptr, &buffer);
        if (FAILED(result)) return result;
    }
    m_buffers[0] = std::move(buffers[0]);
    m_buffers[1] = std::move(buffers[1]);
    m_presentedWhole = m_windowHolds = false;  // new buffers hold nothing presented
    return S_OK;
}

HRESULT CGlSwapChain::ResizeBuffers(uint32_t, uint32_t width, uint32_t height, DXGI_FORMAT format, uint32_t) {
    if (format != DXGI_FORMAT_UNKNOWN && format != DXGI_FORMAT_B8G8R8A8_UNORM) return E_INVALIDARG;
    if (width == 0 || height == 0) {
        int w = 0, h = 0;
        if (SDL_Window* window = GetNativeWindow(m_window)) {
            SDL_GL_GetDrawableSize(window, &w, &h);
        } else if (m_buffers[0]) {
            w = int(m_buffers[0]->Desc().Width);
            h = int(m_buffers[0]->Desc().Height);
        }
        if (width == 0) width = uint32_t(std::max(w, 0));
        if (height == 0) height = uint32_t(std::max(h, 0));
    }
    if (width == 0 || height == 0) return DXGI_ERROR_INVALID_CALL;
    return MakeBuffers(width, height);
}

HRESULT CGlSwapChain::GetBuffer(uint32_t index, std::shared_ptr<ID3D11Texture2D>* buffer) {
    if (!buffer) return E_INVALIDARG;
    buffer->reset();
    if (index > 1) return DXGI_ERROR_INVALID_CALL;
    *buffer = m_buffers[index];
    return S_OK;
}

void CGlSwapChain::BlitToWindow(CGlTexture2D& texture, const RECT& source, const RECT& target, int windowHeight) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.Name(), 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // texture row 0 is the top; the window's row 0 is the bottom
    const bool sameSize = target.right - target.left == source.right - source.left &&
                          target.bottom - target.top == source.bottom - source.top;
    glBlitFramebuffer(source.left, source.top, source.right, source.bottom, target.left, windowHeight - target.top,
                      target.right, windowHeight - target.bottom, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

RECT CGlSwapChain::ChangedArea(const DXGI_PRESENT_PARAMETERS* parameters) const {
    const D3D11_TEXTURE2D_DESC& d = m_buffers[0]->Desc();
    const RECT whole{0, 0, int32_t(d.Width), int32_t(d.Height)};
    if (!m_presentedWhole || !parameters || parameters->DirtyRectsCount == 0 || !parameters->pDirtyRects) return whole;
    RECT area{0, 0, 0, 0};
    for (uint32_t i = 0; i < parameters->DirtyRectsCount; ++i) {
        const RECT& r = parameters->pDirtyRects[i];
        const RECT part{std::max(r.left, whole.left), std::max(r.top, whole.top), std::min(r.right, whole.right),
                        std::min(r.bottom, whole.bottom)};
        if (IsEmpty(part)) continue;
        area = IsEmpty(area) ? part
                             : RECT{std::min(area.left, part.left), std::min(area.top, part.top),
                                    std::max(area.right, part.right), std::max(area.bottom, part.bottom)};
    }
    return area;
}

void CGlSwapChain::KeepPresentedImage(const RECT& changed) {
    if (!IsEmpty(changed)) {
        glCopyImageSubData(m_buffers[0]->Name(), GL_TEXTURE_2D, 0, changed.left, changed.top, 0, m_buffers[1]->Name(),
                           GL_TEXTURE_2D, 0, changed.left, changed.top, 0, changed.right - changed.left,
                           changed.bottom - changed.top, 1);
    }
    m_presentedWhole = true;
}

// What the window's back buffer holds, and whether its swaps were measured,
// are known only for the window as it was: a change of its size (GLX makes
// its back buffer again only at a swap, so a part copied into a larger window
// would read beyond it), of full screen, an expose or a window made again
// starts over from a swap.
void CGlSwapChain::FollowWindowState(SDL_Window* window, int width, int height) {
    const SWindowState now{window, width, height, GetWindowStateChanges(m_window)};
    if (now == m_windowState) return;
    m_windowState = now;
    LeaveParts(window);
}

void CGlSwapChain::LeaveParts(SDL_Window* window) {
    if (m_showsParts) m_gl->SwapWindow(window);  // the back buffer takes the window's size now, before any drawing
    m_quickSwaps = 0;
    m_showsParts = m_windowHolds = false;
}

RECT CGlSwapChain::DrawIntoWindow(const RECT& changed, int width, int height) {
    const D3D11_TEXTURE2D_DESC& d = m_buffers[0]->Desc();
    const RECT whole{0, 0, int32_t(d.Width), int32_t(d.Height)}, all{0, 0, width, height};
    const bool sameSize = width == whole.right && height == whole.bottom;
    TargetWindowBackBuffer();
    if (m_windowHolds && sameSize) {
        if (!IsEmpty(changed)) BlitToWindow(*m_buffers[0], changed, changed, height);
        return changed;
    }
    BlitToWindow(*m_buffers[0], whole, all, height);
    m_windowHolds = sameSize;  // until a swap
    return all;
}

// A window whose swaps never wait is shown by copies to it anyway: a part of
// its back buffer serves as well, and costs only its area. True when the
// swap waited for the display's vertical blank.
bool CGlSwapChain::ShowInWindow(SDL_Window* window, const RECT& shown, int width, int height) {
    if (m_showsParts) {
        if (!ShowBackBufferPart(window, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top,
                                height))
            return false;
        // The window refused the part: it is shown whole, and its swaps measured again.
        LeaveParts(window);
        (void)DrawIntoWindow(RECT{0, 0, 0, 0}, width, height);
    }
    const uint64_t swapStart = m_pacer.Now();
    m_gl->SwapWindow(window);
    m_windowHolds = false;  // a swap may leave any picture in the back buffer
    // A swap that took at least a quarter of the display's period waited for its vertical blank.
    const bool waited = m_gl->SwapMayWait() && m_pacer.Now() - swapStart >= m_refreshPeriod / 4;
    m_quickSwaps = waited ? 0 : m_quickSwaps + 1;
    if (m_quickSwaps == kQuickSwapsBeforeParts) m_showsParts = CanShowBackBufferParts(window);
    return waited;
}

// The picture is shown at a tick. Where the display's vertical blank paces
// the swap, the swap waits for it; elsewhere the pacer sleeps to the tick
// before the swap, so that a frame drawn early is not shown early, unless
// the frame answers input: then the pacer does not sleep and it is swapped
// as soon as it is drawn.
HRESULT CGlSwapChain::Present(uint32_t syncInterval, uint32_t flags) { return Present1(syncInterval, flags, nullptr); }

HRESULT CGlSwapChain::Present1(uint32_t syncInterval, uint32_t, const DXGI_PRESENT_PARAMETERS* parameters) {
    if (!m_gl->IsOwnerThread()) return DXGI_ERROR_INVALID_CALL;
    const RECT changed = ChangedArea(parameters);
    SDL_Window* window = nullptr;
    int width = 0, height = 0;
    RECT shown{0, 0, 0, 0};
    if (m_window) {
        window = GetNativeWindow(m_window);
        if (m_gl->UseWindow(window)) return DXGI_ERROR_INVALID_CALL;  // the window is gone
        SDL_GL_GetDrawableSize(window, &width, &height);
        FollowWindowState(window, width, height);
        shown = DrawIntoWindow(changed, width, height);
    } else {
        m_gl->Use();
    }
    const bool paced = syncInterval != 0;
    const bool sleepFirst = paced && !(window && m_swapWaits);
    // Mesa's llvmpipe draws the whole frame when it is flushed: the frame is
    // finished here, so that neither the sleep nor the swap's time holds its drawing.
    glFinish();
    // The copy kept for captures goes where it delays no picture: before the
    // sleep to the tick (counted with the drawing, so that the next frames
    // start early enough for it), or after the swap of a frame shown at once,
    // which only the finished drawing can tell.
    const bool atOnce = paced && m_pacer.PresentsAtOnce();
    if (!atOnce) {
        KeepPresentedImage(changed);
        glFinish();
    }
    const uint64_t drawn = m_pacer.Now();
    if (sleepFirst) m_pacer.WaitForPresent();
    bool waited = false;
    if (window) {
        waited = ShowInWindow(window, shown, width, height);
        m_swapWaits = waited;
    }
    if (!paced || (!sleepFirst && waited)) {
        m_pacer.CountPresent(drawn);
    } else if (!sleepFirst) {
        m_pacer.WaitForPresent();  // the swap did not wait after all: shown early this once
    }
    if (atOnce) KeepPresentedImage(changed);
    return glGetGraphicsResetStatus() == GL_NO_ERROR ? S_OK : DXGI_ERROR_DEVICE_REMOVED;
}

// The rest of the window black, the picture uploaded and scaled into place.
bool CGlSwapChain::PresentPicture(SDL_Window* window, const SPicture& picture, const RECT& target) {
    if (!m_gl->IsOwnerThread() || m_gl->UseWindow(window)) return true;
    const auto width = uint32_t(picture.width), height = uint32_t(picture.height);
    if (!m_picture || m_picture->Desc().Width != width || m_picture->Desc().Height != height) {
        D3D11_TEXTURE2D_DESC desc;
        desc.Width = width;
        desc.Height = height;
        desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        m_picture.reset();
        if (FAILED(CGlTexture2D::Create(m_gl, desc, nullptr, &m_picture))) return true;
    }
    m_picture->Upload(picture.pixels, width * 4);
    int windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(window, &windowWidth, &windowHeight);
    TargetWindowBackBuffer();
    // glClearBufferfv left a window's buffer unchanged on Mesa's llvmpipe (an offscreen EGL
    // surface); glClear reaches it.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    BlitToWindow(*m_picture, RECT{0, 0, int32_t(width), int32_t(height)}, target, windowHeight);
    m_gl->SwapWindow(window);
    m_windowHolds = false;  // the movie's picture is in the back buffer
    return false;
}

} // namespace velmora::platform
