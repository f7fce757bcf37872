// Entry of every test program: tests run headless, with no display, no sound
// card and no message box to wait on, in a fixed time zone, and with a user
// data folder of their own, so that no save-signing key is ever made in the
// real home. A developer may still point the video driver elsewhere from the shell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("VELMORA_NO_MESSAGEBOX", "1", 1);
    setenv("TZ", "UTC", 1);
    tzset();
    std::string data = (std::filesystem::temp_directory_path() / "velmora-test-data-XXXXXX").string();
    const bool ownData = mkdtemp(data.data()) != nullptr;
    if (ownData) setenv("XDG_DATA_HOME", data.c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    if (ownData) std::filesystem::remove_all(data, ignored);
    return result;
}
