// On a real X server: keys typed with xdotool reach the text field. Runs
// under Xvfb with xdotool (see CMakeLists.txt); skipped elsewhere.
#include <gtest/gtest.h>  // before X11, whose macros (None, Bool) break it

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <string>

#include "platform/sdl/native_window.h"
#include "platform/sdl/window_events.h"
#include "platform/sdl/window_types.h"
#include "shell/widgets/text_field.h"
#include "shell/window.h"

namespace velmora {
namespace {

bool OnX11() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && std::string(driver) == "x11";
}

std::string X11Id(const CWindow& window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(platform::GetNativeWindow(window.GetHandle()), &info)) return {};
    return std::to_string(static_cast<unsigned long>(info.info.x11.window));
}

// Reads messages until done says so, for at most ten seconds.
template <typename Done>
void PumpUntil(Done done) {
    for (int wait = 0; wait < 1000 && !done(); ++wait) {
        platform::testing::PumpAndDispatch();
        SDL_Delay(10);
    }
}

TEST(WidgetsX11Test, TypedKeysAndReturnReachTheTextField) {
    if (!OnX11()) GTEST_SKIP() << "needs an X server";
    CWindow window;
    ASSERT_FALSE(window.Create(0, 0, 320, 240, nullptr, "TextFieldX11", "", 0x00CA0000, platform::SW_SHOWNORMAL,
                               nullptr));
    const std::string id = X11Id(window);
    ASSERT_FALSE(id.empty());
    uint32_t now = 1000;
    std::string changed;
    bool entered = false;
    CTextField field(nullptr);
    field.SetClock([&now] { return now; });
    field.SetOnChange([&changed](const std::string& text) { changed = text; });
    field.SetOnEnter([&entered] { entered = true; });
    ASSERT_FALSE(field.Show(10, 10, 200, 24, ""));
    platform::testing::PumpAndDispatch();  // the window is mapped
    ASSERT_EQ(std::system(("timeout 10 xdotool windowfocus --sync " + id).c_str()), 0);
    ASSERT_EQ(std::system("timeout 10 xdotool type --delay 10 'abc'"), 0);
    PumpUntil([&] { return changed == "abc"; });
    EXPECT_EQ(changed, "abc");
    now += 2000;  // past the first second
    ASSERT_EQ(std::system("timeout 10 xdotool key --delay 10 BackSpace Return"), 0);
    PumpUntil([&] { return entered; });
    EXPECT_TRUE(entered);
    EXPECT_EQ(changed, "ab");
}

}  // namespace
}  // namespace velmora
