// On a real X server: keys typed with xdotool reach the text field, and a
// real message box of a message dialog answers as it was closed. Runs under
// Xvfb with xdotool (see CMakeLists.txt); skipped elsewhere.
#include <gtest/gtest.h>  // before X11, whose macros (None, Bool) break it

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <string>

#include "platform/sdl/native_window.h"
#include "platform/sdl/window_events.h"
#include "platform/window_types.h"
#include "shell/widgets/dialog.h"
#include "shell/widgets/text_field.h"
#include "shell/window.h"

// Built beside Xvfb and xdotool, without which these tests are skipped.
#ifndef VELMORA_WM_REQUEST
#define VELMORA_WM_REQUEST "false"
#endif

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

// A message with OK alone: Return answers OK; Escape and the close button a
// window manager offers answer Cancel, as the box was not answered.
TEST(WidgetsX11Test, AMessageBoxAnswersAsItWasClosed) {
    if (!OnX11()) GTEST_SKIP() << "needs an X server";
    CWindow window;
    ASSERT_FALSE(window.Create(0, 0, 320, 240, nullptr, "DialogX11", "", 0x00CA0000, platform::SW_SHOWNORMAL, nullptr));
    platform::testing::PumpAndDispatch();
    const std::string closeRequest = std::string(VELMORA_WM_REQUEST) + " close $w";
    // Each case's box has a title of its own, so that a helper never answers
    // another case's box: the last one may still be closing when the next opens.
    const struct { const char* title; const char* answer; int32_t button; } kCases[] = {
        {"MessageX11Return", "xdotool windowfocus $w; sleep 0.2; xdotool key Return", 1},
        {"MessageX11Escape", "xdotool windowfocus $w; sleep 0.2; xdotool key Escape", 0},
        {"MessageX11Close", closeRequest.c_str(), 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.answer);
        // The box blocks this thread: a helper waits past the half second in
        // which an answer would show it again, and answers the boxes of its
        // title, looked up again at each try while one stays (a loaded server
        // may take a focus late, and an early answer shows a new box).
        const std::string name = std::string("--name \"^") + c.title + "$\"";
        const std::string helper = "sleep 1; for try in 1 2 3 4 5 6 7 8 9 10; do for w in $(xdotool search --sync " +
                                   name + "); do " + c.answer + "; done; sleep 1; xdotool search " + name +
                                   " || break; done";
        ASSERT_EQ(std::system(("timeout 40 sh -c '" + helper + "' >/dev/null 2>&1 &").c_str()), 0);
        setenv("VELMORA_NO_MESSAGEBOX", "0", 1);  // the test main turns boxes off
        CDialog dialog(nullptr);
        int32_t button = -1;
        std::string text;
        ASSERT_FALSE(dialog.Show(&window, c.title, "A message.", false, false,
                                 [&](int32_t pressed, const std::string& shown) {
                                     button = pressed;
                                     text = shown;
                                 }));
        setenv("VELMORA_NO_MESSAGEBOX", "1", 1);
        EXPECT_EQ(button, c.button);
        EXPECT_EQ(text, "A message.\r\n");
    }
}

}  // namespace
}  // namespace velmora
