// Entry of every test program: tests run headless, with no display, no sound
// card and no message box to wait on, in a fixed time zone. A developer may
// still point the video driver elsewhere from the shell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("VELMORA_NO_MESSAGEBOX", "1", 1);
    setenv("TZ", "UTC", 1);
    tzset();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
