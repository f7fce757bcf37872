// What one pass over SDL's events takes from the X server. SDL's X11 driver
// takes events for as long as any wait, and asks the X server about several
// kinds before it takes the next (a window's new size, the pointer crossing
// a window, the keyboard's state after a change of focus): another client
// resizing a game window back to back kept one pass going for as long as it
// went on, with no frame drawn, no termination request taken, and the
// events read meanwhile piling up in memory.
#pragma once
#include <cstddef>

struct SDL_Window;

namespace velmora::platform {

// The events a pass takes from the X server at most; later ones wait for the next pass.
constexpr size_t kX11EventsPerPass = 64;
// The events held back at most; past that the oldest are dropped (of those
// like the newest first), and standard error says so.
constexpr size_t kX11EventsHeldBack = 1024;

// Bounds the passes over the window's events, on the X server's connection
// of the window (taken once, until SDL's video starts again; nothing on
// other video drivers). Events of other windows (Xlib's input method talks
// to its server through one of its own) are never held back.
void BoundX11EventPasses(SDL_Window* window);

// Starts a pass over SDL's events, on the window thread: before each call
// that makes SDL take events (SDL_PollEvent, SDL_PumpEvents,
// SDL_WaitEventTimeout). From a pass's start to the next, at most
// kX11EventsPerPass events come from the X server, and of the events that
// only tell a state (a window's size, place or exposure, the pointer's place
// or crossing, the focus, the keyboard's state, a property) at most one for
// each state: the events after that are held back, of each state only the
// newest after the last event that must come as it is, and come first, in
// their order, when the next pass starts. What SDL's own calls wait for
// reading events (a window mapped or unmapped, a selection's answer) is
// never held back: a window's procedure may hide or destroy a window
// within a pass.
void BeginX11EventPass();

}  // namespace velmora::platform
