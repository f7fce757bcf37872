// A window's class name is its X11 WM_CLASS, so the window manager and
// end-to-end checks can find it. And what another X client may do to the
// game's window: destroy it. The errors that the window's calls then meet
// are reported, not fatal, and the destruction asks the game to close as a
// termination signal does. Runs under Xvfb (see CMakeLists.txt); skipped elsewhere.
#include <gtest/gtest.h>  // before X11, whose macros (None, Bool) break it

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/message_queue.h"
#include "platform/sdl/native_window.h"
#include "platform/termination_signals.h"
#include "platform/window_manager.h"
#include "platform/window_placement.h"

namespace velmora::platform {
namespace {

LRESULT PlainProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

bool UnderX11() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && std::string(driver) == "x11";
}

// A shown window of the class "Velmora" and its X11 side; null when it could not be made.
HWND ShowX11Window(SDL_SysWMinfo& info) {
    WNDCLASS windowClass;
    windowClass.lpfnWndProc = PlainProc;
    windowClass.lpszClassName = "Velmora";
    if (RegisterClass(&windowClass) == 0) return nullptr;
    HWND window = CreateWindowEx(0, "Velmora", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr);
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(GetNativeWindow(window), &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return window;
}

TEST(X11Test, TheClassNameIsTheWmClass) {
    if (!UnderX11()) GTEST_SKIP() << "needs an X server";
    SDL_SysWMinfo info;
    const HWND window = ShowX11Window(info);
    ASSERT_NE(window, nullptr);
    XClassHint hint{};
    ASSERT_NE(XGetClassHint(info.info.x11.display, info.info.x11.window, &hint), 0);
    EXPECT_STREQ(hint.res_name, "Velmora");
    EXPECT_STREQ(hint.res_class, "Velmora");
    XFree(hint.res_name);
    XFree(hint.res_class);
    DestroyWindow(window);
}

TEST(X11Test, AWindowDestroyedByAnotherClientAsksToCloseAndItsErrorsAreOnlyReported) {
    if (!UnderX11()) GTEST_SKIP() << "needs an X server";
    SDL_SysWMinfo info;
    const HWND window = ShowX11Window(info);
    ASSERT_NE(window, nullptr);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, info.info.x11.window);
    XSync(other, False);
    XCloseDisplay(other);

    testing::internal::CaptureStderr();
    MSG message;
    for (int i = 0; i < 200 && !IsTerminationRequested(); ++i) {
        SetWindowPos(window, nullptr, 10 + i % 2, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);  // a call on the gone window
        SetWindowText(window, "gone");
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(TakeTerminationRequest());
    EXPECT_TRUE(IsTerminating());
    DestroyWindow(window);
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    SDL_PumpEvents();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("another program destroyed the game's window"), std::string::npos) << said;
    EXPECT_NE(said.find("X error BadWindow"), std::string::npos) << said;
    EXPECT_NE(said.find("the window or resource is gone; the game goes on"), std::string::npos) << said;
}

}  // namespace
}  // namespace velmora::platform
