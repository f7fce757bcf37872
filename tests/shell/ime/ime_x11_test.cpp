// Keys typed on a real X server reach the input method's text entry as its
// on-change text. Runs under Xvfb with xdotool (see CMakeLists.txt); skipped elsewhere.
#include <gtest/gtest.h>  // before X11, whose macros (None, Bool) break it

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <string>

#include "platform/message_queue.h"
#include "platform/sdl/native_window.h"
#include "platform/window_types.h"
#include "platform/sdl/window_events.h"
#include "shell/ime/ime.h"
#include "shell/window.h"
#include "text/text_layer.h"

namespace velmora {
namespace {

TEST(ImeX11Test, TypedKeysReachOnChange) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || std::string(driver) != "x11") GTEST_SKIP() << "needs an X server";
    CWindow window;
    ASSERT_FALSE(window.Create(0, 0, 320, 240, nullptr, "ImeX11", "", 0x00CA0000, platform::SW_SHOWNORMAL, nullptr));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(platform::GetNativeWindow(window.GetHandle()), &info));
    const std::string id = std::to_string(static_cast<unsigned long>(info.info.x11.window));

    std::string changed;
    CIme ime;
    ime.SetOnChange([&changed](const std::string& text) { changed = text; });
    ASSERT_FALSE(ime.Enable(std::make_shared<CLinkableTextLayer>(nullptr, nullptr), ""));
    platform::testing::PumpAndDispatch();  // the window is mapped
    ASSERT_EQ(std::system(("timeout 10 xdotool windowfocus --sync " + id).c_str()), 0);
    ASSERT_EQ(std::system("timeout 10 xdotool type --delay 10 'abc'"), 0);

    // The X server has the keys; they arrive as the loop reads them.
    for (int wait = 0; wait < 1000 && changed != "abc"; ++wait) {
        platform::testing::PumpAndDispatch();
        SDL_Delay(10);
    }
    EXPECT_EQ(changed, "abc");
    EXPECT_EQ(ime.GetText(), "abc");

    // Disabled, text input is off: a key is a key and no character.
    ime.Disable();
    int characters = 0;
    bool keyUp = false;
    window.AddListener(&characters, [&](platform::HWND, uint32_t message, platform::WPARAM wParam, platform::LPARAM,
                                        platform::LRESULT&) {
        if (message == platform::WM_CHAR) ++characters;
        if (message == platform::WM_KEYUP && wParam == 'X') keyUp = true;
        return true;
    });
    ASSERT_EQ(std::system("timeout 10 xdotool type --delay 10 'x'"), 0);
    for (int wait = 0; wait < 1000 && !keyUp; ++wait) {
        platform::testing::PumpAndDispatch();
        SDL_Delay(10);
    }
    EXPECT_TRUE(keyUp);
    EXPECT_EQ(characters, 0);
    window.RemoveListener(&characters);
}

}  // namespace
}  // namespace velmora
