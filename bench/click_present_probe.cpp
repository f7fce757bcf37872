// Preloaded into the engine by click_latency.sh: for each mouse press that
// SDL hands the engine, writes how long after the press's SDL time stamp the
// first present that follows it returned (the software window's update or
// the GPU swap), in milliseconds, one line each, to the file that
// VELMORA_CLICK_TIMES names. SDL stamps an event when it takes it from the
// window system, in whole milliseconds of its own clock; the present is read
// on the same clock in the same unit, so each figure is within a millisecond.
//   c++ -shared -fPIC $(pkg-config --cflags sdl2) click_present_probe.cpp -o probe.so -ldl
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

Uint32 g_pressedAt = 0;  // the SDL time stamp of the press that waits for a present; 0: none
bool g_pressWaits = false;

template <typename Function>
Function* Real(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

void NotePresent() {
    if (!g_pressWaits) return;
    g_pressWaits = false;
    static FILE* times = [] {
        const char* path = std::getenv("VELMORA_CLICK_TIMES");
        return path ? std::fopen(path, "w") : nullptr;
    }();
    if (!times) return;
    std::fprintf(times, "%u\n", SDL_GetTicks() - g_pressedAt);
    std::fflush(times);
}

}  // namespace

extern "C" {

int SDL_PollEvent(SDL_Event* event) {
    static auto* const real = Real<int(SDL_Event*)>("SDL_PollEvent");
    const int got = real(event);
    if (got && event && event->type == SDL_MOUSEBUTTONDOWN && !g_pressWaits) {
        g_pressedAt = event->button.timestamp;
        g_pressWaits = true;
    }
    return got;
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
    static auto* const real = Real<int(SDL_Window*)>("SDL_UpdateWindowSurface");
    const int result = real(window);
    NotePresent();
    return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static auto* const real = Real<int(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    const int result = real(window, rects, count);
    NotePresent();
    return result;
}

void SDL_GL_SwapWindow(SDL_Window* window) {
    static auto* const real = Real<void(SDL_Window*)>("SDL_GL_SwapWindow");
    real(window);
    NotePresent();
}

}  // extern "C"
