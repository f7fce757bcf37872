// What the X server's connection may end: a request about a window that is
// gone is reported and the game goes on; a game window destroyed by another
// program, and a connection that is lost, end the game through its close path.
#pragma once

namespace velmora::platform {

// Installs the handlers on Xlib and SDL's events; once SDL's x11 driver runs.
void WatchX11Connection();

// The X errors reported so far: a caller that syncs with the X server after
// its requests sees whether they failed.
unsigned long CountX11Errors();

}  // namespace velmora::platform
