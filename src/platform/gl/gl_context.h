// One OpenGL 4.3 core context and the thread it belongs to. It is made on an
// SDL window when SDL's video is running (so it can draw to the game window),
// else display-less through EGL. GL work asked for on another thread waits in
// a queue that the owner thread runs.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SDL_Window;

namespace velmora::platform {

class CGlContext {
public:
    // Made current on the calling thread, which becomes its owner; null on failure.
    static std::shared_ptr<CGlContext> Create(std::string* error);
    ~CGlContext();
    CGlContext(const CGlContext&) = delete;
    CGlContext& operator=(const CGlContext&) = delete;

    bool IsOwnerThread() const { return std::this_thread::get_id() == m_owner; }
    // Owner thread only: makes the context current and runs the queued work.
    void Use();
    // Runs the work now on the owner thread, else queues it for the owner.
    void RunOnOwner(std::function<void()> work);
    // Owner thread only: targets the window's default framebuffer (SDL contexts only).
    [[nodiscard]] bool UseWindow(SDL_Window* window);
    void SwapWindow(SDL_Window* window);
    // The driver took a swap interval of 1 for the window last used: its
    // swaps may wait for the vertical blank (under Xvfb they never do).
    bool SwapMayWait() const { return m_swapMayWait; }

private:
    CGlContext() = default;
    [[nodiscard]] bool CreateWithEgl(std::string* error);
    [[nodiscard]] bool CreateWithSdl(std::string* error);
    bool IsCurrent() const;
    void Bind();

    std::thread::id m_owner = std::this_thread::get_id();
    void* m_eglDisplay = nullptr;
    void* m_eglContext = nullptr;
    SDL_Window* m_hiddenWindow = nullptr;     // holds the SDL context when no game window is drawn to
    SDL_Window* m_drawable = nullptr;         // the window the SDL context was made current with
    bool m_swapMayWait = false;
    void* m_sdlContext = nullptr;
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_pending;
    std::atomic<bool> m_hasPending{false};
};

} // namespace velmora::platform
