// Preloaded into the engine by the benchmarks that time its presents (the
// software window's update, the GPU swap, or the part of a GPU window's back
// buffer shown without a swap), through two files named in the environment:
// - VELMORA_CLICK_TIMES (click_latency.sh): for each mouse press that SDL
//   hands the engine, how long after the press's SDL time stamp the first
//   present that follows it returned, in milliseconds, one line each. SDL
//   stamps an event when it takes it from the window system, in whole
//   milliseconds of its own clock; the present is read on the same clock in
//   the same unit, so each figure is within a millisecond.
// - VELMORA_PRESENT_TIMES (transition_frame_rate.sh): when each present
//   returned, in seconds of the wall clock (that of Lua's socket.gettime), one line each.
//   c++ -shared -fPIC $(pkg-config --cflags sdl2) present_probe.cpp -o probe.so -ldl
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

Uint32 g_pressedAt = 0;  // the SDL time stamp of the press that waits for a present; 0: none
bool g_pressWaits = false;

template <typename Function>
Function* Real(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

FILE* OpenNamed(const char* variable) {
    const char* path = std::getenv(variable);
    return path ? std::fopen(path, "w") : nullptr;
}

void NotePresent() {
    static FILE* const presents = OpenNamed("VELMORA_PRESENT_TIMES");
    if (presents) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::fprintf(presents, "%lld.%06ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
        std::fflush(presents);
    }
    if (!g_pressWaits) return;
    g_pressWaits = false;
    static FILE* const clicks = OpenNamed("VELMORA_CLICK_TIMES");
    if (!clicks) return;
    std::fprintf(clicks, "%u\n", SDL_GetTicks() - g_pressedAt);
    std::fflush(clicks);
}

// GLX's copy of a part of the back buffer to the window, which the engine
// asks SDL for by name.
using CopySubBuffer = void(void*, unsigned long, int, int, int, int);
CopySubBuffer* g_copySubBuffer = nullptr;

void CopySubBufferAndNote(void* display, unsigned long drawable, int x, int y, int width, int height) {
    g_copySubBuffer(display, drawable, x, y, width, height);
    NotePresent();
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

void* SDL_GL_GetProcAddress(const char* name) {
    static auto* const real = Real<void*(const char*)>("SDL_GL_GetProcAddress");
    void* function = real(name);
    if (!function || std::strcmp(name, "glXCopySubBufferMESA") != 0) return function;
    g_copySubBuffer = reinterpret_cast<CopySubBuffer*>(function);
    return reinterpret_cast<void*>(&CopySubBufferAndNote);
}

void SDL_GL_SwapWindow(SDL_Window* window) {
    static auto* const real = Real<void(SDL_Window*)>("SDL_GL_SwapWindow");
    real(window);
    NotePresent();
}

}  // extern "C"
