// A window's class name is its X11 WM_CLASS, so the window manager and
// end-to-end checks can find it. Runs under Xvfb (see CMakeLists.txt); skipped elsewhere.
#include <gtest/gtest.h>  // before X11, whose macros (None, Bool) break it

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>

#include "platform/sdl/native_window.h"
#include "platform/window_manager.h"

namespace velmora::platform {
namespace {

LRESULT PlainProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

TEST(X11Test, TheClassNameIsTheWmClass) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || std::string(driver) != "x11") GTEST_SKIP() << "needs an X server";
    WNDCLASS windowClass;
    windowClass.lpfnWndProc = PlainProc;
    windowClass.lpszClassName = "Velmora";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    HWND window = CreateWindowEx(0, "Velmora", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(GetNativeWindow(window), &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    XClassHint hint{};
    ASSERT_NE(XGetClassHint(info.info.x11.display, info.info.x11.window, &hint), 0);
    EXPECT_STREQ(hint.res_name, "Velmora");
    EXPECT_STREQ(hint.res_class, "Velmora");
    XFree(hint.res_name);
    XFree(hint.res_class);
    DestroyWindow(window);
}

}  // namespace
}  // namespace velmora::platform
