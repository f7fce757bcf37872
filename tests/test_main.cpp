// Entry of every test program: tests run headless, with no display, no sound
// card and no message box to wait on, in a fixed time zone, and with a
// temporary folder and a user data folder of their own, so that no
// save-signing key is ever made in the real home. A developer may still
// point the video driver elsewhere from the shell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

// Names this run's folder to the test program started again from it (a
// death test's fresh child), which works in it and leaves it to this run.
constexpr char kRunFolder[] = "VELMORA_TEST_RUN_FOLDER";

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("VELMORA_NO_MESSAGEBOX", "1", 1);
    setenv("TZ", "UTC", 1);
    tzset();
    // Every test's temporary folders go under the run's, which goes at the
    // end with whatever a child that ended without its destructors left.
    std::string run;
    bool ownRun = false;
    if (const char* parent = std::getenv(kRunFolder)) {
        run = parent;
    } else {
        run = (std::filesystem::temp_directory_path() / "velmora-tests-XXXXXX").string();
        ownRun = mkdtemp(run.data()) != nullptr;
        if (ownRun) {
            setenv(kRunFolder, run.c_str(), 1);
            setenv("TMPDIR", run.c_str(), 1);
            const std::string data = run + "/data";
            std::filesystem::create_directory(data);
            setenv("XDG_DATA_HOME", data.c_str(), 1);
        }
    }
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    if (ownRun) std::filesystem::remove_all(run, ignored);
    return result;
}
