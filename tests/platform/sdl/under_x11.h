// Whether the tests run on SDL's X11 driver, with a real X server to talk to
// (under xvfb-run); the X11 tests skip themselves elsewhere.
#pragma once
#include <cstdlib>
#include <string>

namespace velmora::platform::testing {

inline bool UnderX11() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && std::string(driver) == "x11";
}

}  // namespace velmora::platform::testing
