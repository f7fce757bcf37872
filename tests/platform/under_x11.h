// Whether a test runs on a real X server: the tests registered under
// xvfb-run set SDL_VIDEODRIVER=x11; elsewhere they skip.
#pragma once
#include <cstdlib>
#include <string>

namespace velmora {

inline bool UnderX11() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && std::string(driver) == "x11";
}

}  // namespace velmora
