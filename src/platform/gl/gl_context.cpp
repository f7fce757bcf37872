// Context creation over EGL (surfaceless) or SDL, and the owner-thread queue.
#include "platform/gl/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

#include <cstring>

#include "platform/gl/gl_api.h"
#include "platform/sdl/native_window.h"
#include "platform/sdl/x11_window.h"

namespace velmora::platform {
namespace {

// The context this thread last made current, through Create, Bind or UseWindow. IsCurrent compares
// against it so that Use skips rebinding when nothing changed. The destructor clears it, so a
// destroyed context is never taken as current.
thread_local CGlContext* t_current = nullptr;

// Uses Mesa's surfaceless platform when the client extension string names it, so that no X or
// Wayland display is needed. If the extension is absent or gives no display, it falls back to the
// default display.
EGLDisplay OpenEglDisplay() {
    // With EGL_NO_DISPLAY, this query returns the client extensions, or null where the
    // implementation has none, which is why the result is checked for null.
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (extensions && std::strstr(extensions, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY) return display;
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

} // namespace

std::shared_ptr<CGlContext> CGlContext::Create(std::string* error) {
    std::shared_ptr<CGlContext> context(new CGlContext);
    // Both helpers return true on failure. The SDL path is taken only when SDL's video was
    // initialised before the device was made, so the context can later draw to a game window.
    const bool failed = SDL_WasInit(SDL_INIT_VIDEO) ? context->CreateWithSdl(error) : context->CreateWithEgl(error);
    if (failed) return nullptr;
    // The creating thread becomes the owner, since m_owner was set at construction. The context is
    // current here, so the settings below apply to it.
    t_current = context.get();
    // Direct3D's conventions: row 0 at the top, depth 0..1, clockwise front faces.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glFrontFace(GL_CW);
    glDisable(GL_DITHER);
    // With byte alignment, uploads and readbacks of any width need no padding at the end of each
    // row; for example, a 3-pixel RGB8 row stays 9 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return context;
}

bool CGlContext::CreateWithEgl(std::string* error) {
    EGLDisplay display = OpenEglDisplay();
    EGLint major, minor;
    // eglInitialize also reports the EGL version, which nothing here uses afterwards.
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        *error = "no EGL display";
        return true;
    }
    // The display is recorded before the context is made, so the destructor still releases this
    // thread's EGL state if a later step fails.
    m_eglDisplay = display;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = EGL_NO_CONTEXT;
    // eglBindAPI picks desktop OpenGL rather than OpenGL ES for this thread. EGL_NO_CONFIG_KHR
    // gives a context without a framebuffer configuration, usable only with EGL_NO_SURFACE, as
    // below.
    if (eglBindAPI(EGL_OPENGL_API)) context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        *error = "no OpenGL 4.3 core context (EGL)";
        return true;
    }
    m_eglContext = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        *error = "the EGL context cannot be made current";
        return true;
    }
    return false;
}

bool CGlContext::CreateWithSdl(std::string* error) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // The new context shares no objects with any context already current on this thread.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // A 1x1 hidden window gives SDL a drawable to make the context current with before any game
    // window exists.
    m_hiddenWindow = SDL_CreateWindow("velmora-gl", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // a class of its own: tests and window managers look for the game window by the engine's class
    if (m_hiddenWindow) SetX11ClassHint(m_hiddenWindow, "GlContextHolder");
    if (m_hiddenWindow) {
        KeepOpenGlLoaded();
        m_sdlContext = SDL_GL_CreateContext(m_hiddenWindow);
    }
    if (!m_sdlContext) {
        *error = std::string("no OpenGL 4.3 core context (SDL: ") + SDL_GetError() + ")";
        return true;
    }
    // The hidden window is the first drawable; UseWindow later moves the context to a game window.
    m_drawable = m_hiddenWindow;
    return false;
}

CGlContext::~CGlContext() {
    if (t_current == this) t_current = nullptr;
    if (m_sdlContext) {
        // Only the owner thread can have the context current, so only there is it unbound before
        // deletion.
        if (IsOwnerThread()) SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(m_sdlContext);
    }
    // The window goes after the context that was made current with it.
    if (m_hiddenWindow) SDL_DestroyWindow(m_hiddenWindow);
    if (m_eglDisplay) {
        if (IsOwnerThread() && eglGetCurrentContext() == m_eglContext) {
            eglMakeCurrent(m_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        if (m_eglContext) eglDestroyContext(m_eglDisplay, m_eglContext);
        // The display, process-wide, stays initialised: terminating it
        // unloads the driver, which loses its one-time tables each time and
        // must be loaded again by the next context (a renderer made anew).
        if (IsOwnerThread()) eglReleaseThread();  // EGL's per-thread record, never freed on the main thread
    }
}

void CGlContext::Bind() {
    if (m_sdlContext) {
        // Rebinds to the hidden window, not m_drawable, because a game window used last may have
        // been destroyed. UseWindow moves back to a game window when a frame is drawn.
        m_drawable = m_hiddenWindow;  // the last window drawn to may be gone
        SDL_GL_MakeCurrent(m_drawable, m_sdlContext);
    } else {
        eglMakeCurrent(m_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, m_eglContext);
    }
    t_current = this;
}

// SDL drops the context when the window it is current with is destroyed.
bool CGlContext::IsCurrent() const {
    // Checking t_current alone is not enough for SDL contexts, so SDL's own current context is
    // compared as well.
    return t_current == this && (!m_sdlContext || SDL_GL_GetCurrentContext() == m_sdlContext);
}

void CGlContext::Use() {
    if (!IsCurrent()) Bind();
    // This acquire load pairs with the release store in RunOnOwner, so work queued on another
    // thread is visible here. When nothing is queued, the mutex is never taken.
    if (!m_hasPending.load(std::memory_order_acquire)) return;
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The queue is taken under the lock but run outside it, so other threads can keep queueing
        // while the work runs. Work queued meanwhile waits for the next Use.
        work.swap(m_pending);
        m_hasPending.store(false, std::memory_order_release);
    }
    for (auto& w : work) w();
}

void CGlContext::RunOnOwner(std::function<void()> work) {
    // On the owner thread, Use runs the earlier queued work first, so GL work keeps the order in
    // which it was asked for.
    if (IsOwnerThread()) {
        Use();
        work();
        return;
    }
    // Off the owner thread nothing runs until the owner next calls Use. For example, a device
    // context destroyed on a worker thread leaves its GL deletions waiting here.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.push_back(std::move(work));
    m_hasPending.store(true, std::memory_order_release);
}

bool CGlContext::UseWindow(SDL_Window* window) {
    // Returns true on failure: EGL contexts have no window to draw to, and a null window is
    // refused.
    if (!m_sdlContext || !window) return true;
    // Switches only when the target window changed or the context stopped being current, for
    // example after Bind moved it back to the hidden window.
    if (m_drawable != window || !IsCurrent()) {
        if (SDL_GL_MakeCurrent(window, m_sdlContext) != 0) return true;
        m_drawable = window;
        t_current = this;
        // The swap interval is set once the window is current. A result of 0 means the driver took
        // vertical sync, and SwapMayWait reports this.
        m_swapMayWait = SDL_GL_SetSwapInterval(1) == 0;
    }
    // Runs the queued work now that the window's framebuffer is the target.
    Use();
    return false;
}

// Presents whichever window is passed; that window should be the one last given to UseWindow,
// since it is the one the context draws to.
void CGlContext::SwapWindow(SDL_Window* window) { SDL_GL_SwapWindow(window); }

} // namespace velmora::platform
