// A window's changes of size and place from the X server, at most one in
// each pump of SDL's events. SDL asks the X server twice about every such
// event before it takes the next, and keeps taking while any waits: another
// client resizing a game window back to back kept it pumping for as long as
// it went on, with no frame drawn and no termination request taken.
#pragma once

struct SDL_Window;

namespace velmora::platform {

// Holds back, on the X server's connection of the window (taken once, until
// SDL's video starts again; nothing on other video drivers), every change
// of a window after its first in a pump: the newest is kept, and put back
// at the next pump, so a series of resizes comes as its last size.
void CoalesceX11ResizeEvents(SDL_Window* window);
// Before SDL is asked to pump its events (on the window thread): puts back
// what was held, and lets each window's next change through again.
void BeginX11Pump();

}  // namespace velmora::platform
