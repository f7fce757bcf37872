// Moving, sizing, showing and full screen; the screen, the cursor and message boxes.
#include "platform/window_placement.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/cursor.h"
#include "platform/display.h"
#include "platform/sdl/key_map.h"
#include "platform/message_box.h"
#include "platform/sdl/native_window.h"
#include "platform/virtual_keys.h"
#include "platform/window_manager.h"
#include "platform/sdl/window_recorder.h"

namespace velmora::platform {
namespace {

using testing::Log;
using testing::MakeWindow;
using testing::Messages;
using testing::PumpAndDispatch;

// SetWindowPos sends WM_MOVE then WM_SIZE before it returns. A call that changes nothing sends
// neither, and SDL's later events for the change are not turned into repeats.
TEST(WindowPlacementTest, MovingAndSizingTellTheWindowAtOnce) {
    HWND window = MakeWindow(100, 50, 640, 480);
    ASSERT_TRUE(SetWindowPos(window, nullptr, 10, 20, 300, 200, SWP_NOZORDER));
    ASSERT_EQ(Messages(), (std::vector<uint32_t>{WM_MOVE, WM_SIZE}));
    EXPECT_EQ(Log()[1].lParam, MAKELPARAM(300, 200));
    Log().clear();
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER));
    EXPECT_TRUE(Log().empty()) << "nothing changed";
    PumpAndDispatch();
    EXPECT_TRUE(Log().empty()) << "SDL's reports of our own change are not repeated";

    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 10);
    // The window rect is in screen coordinates, so bottom is 20 + 200 = 220; the client rect
    // starts at 0.
    EXPECT_EQ(rect.bottom, 220);
    ASSERT_TRUE(GetClientRect(window, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 300);
    POINT point{15, 25};
    // ScreenToClient subtracts the client origin (10, 20), turning 15 into 5, and ClientToScreen
    // adds it back, so y returns to 25.
    ASSERT_TRUE(ScreenToClient(window, &point));
    EXPECT_EQ(point.x, 5);
    ASSERT_TRUE(ClientToScreen(window, &point));
    EXPECT_EQ(point.y, 25);
    RECT adjusted{0, 0, 300, 200};
    // AdjustWindowRect adds no frame, so right stays at 300.
    ASSERT_TRUE(AdjustWindowRect(&adjusted, WS_OVERLAPPEDWINDOW, false));
    EXPECT_EQ(adjusted.right, 300) << "the frame is the window manager's";
    DestroyWindow(window);
}

// The one monitor is 1024 wide. Switching to WS_POPUP and covering its whole rect turns on desktop
// full screen while the normal position stays (100, 50); the old style and rect turn it off and
// bring back 640.
TEST(WindowPlacementTest, AFramelessWindowOverTheMonitorIsFullScreen) {
    HWND window = MakeWindow(100, 50, 640, 480, WS_OVERLAPPEDWINDOW);
    WINDOWPLACEMENT placement;
    ASSERT_TRUE(GetWindowPlacement(window, &placement));
    MONITORINFO info;
    ASSERT_TRUE(GetMonitorInfo(MonitorFromRect(&placement.rcNormalPosition, MONITOR_DEFAULTTONEAREST), &info));
    EXPECT_EQ(info.rcMonitor.right, 1024);
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    const RECT& m = info.rcMonitor;

    SetWindowLong(window, GWL_STYLE, static_cast<int32_t>(WS_POPUP));
    SetWindowPos(window, HWND_TOPMOST, m.left, m.top, m.right - m.left, m.bottom - m.top, SWP_SHOWWINDOW);
    EXPECT_TRUE(SDL_GetWindowFlags(GetNativeWindow(window)) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.right, 1024);
    ASSERT_TRUE(GetWindowPlacement(window, &placement));
    EXPECT_EQ(placement.rcNormalPosition.left, 100) << "the normal place is kept";

    SetWindowLong(window, GWL_STYLE, static_cast<int32_t>(WS_OVERLAPPEDWINDOW));
    SetWindowPos(window, HWND_NOTOPMOST, 100, 50, 640, 480, SWP_SHOWWINDOW);
    EXPECT_FALSE(SDL_GetWindowFlags(GetNativeWindow(window)) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    int width = 0, height = 0;
    SDL_GetWindowSize(GetNativeWindow(window), &width, &height);
    EXPECT_EQ(width, 640);
    DestroyWindow(window);
}

TEST(WindowPlacementTest, ShowStatesSendSizeKinds) {
    HWND window = MakeWindow();
    // ShowWindow returns whether the window was visible before, so SW_SHOW after SW_HIDE gives
    // false.
    EXPECT_TRUE(ShowWindow(window, SW_MINIMIZE));
    EXPECT_TRUE(IsIconic(window));
    ShowWindow(window, SW_RESTORE);
    ShowWindow(window, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(window));
    ShowWindow(window, SW_RESTORE);
    ShowWindow(window, SW_RESTORE);  // already restored: no message
    // Each change of state sends one WM_SIZE whose wParam names the new state. The second restore
    // sends none, which makes four in all.
    ASSERT_EQ(Messages(), (std::vector<uint32_t>{WM_SIZE, WM_SIZE, WM_SIZE, WM_SIZE}));
    EXPECT_EQ(Log()[0].wParam, SIZE_MINIMIZED);
    EXPECT_EQ(Log()[1].wParam, SIZE_RESTORED);
    EXPECT_EQ(Log()[2].wParam, SIZE_MAXIMIZED);
    EXPECT_EQ(Log()[3].wParam, SIZE_RESTORED);
    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(window));
    DestroyWindow(window);
}

TEST(DisplayTest, DesktopAndMonitors) {
    // GetDC(nullptr) names the whole screen.
    EXPECT_EQ(GetDeviceCaps(GetDC(nullptr), HORZRES), 1024);  // the offscreen driver's one display
    EXPECT_EQ(GetDeviceCaps(GetDC(nullptr), VERTRES), 768);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    const RECT far{5000, 5000, 5100, 5100};
    // The rect at 5000 lies off the 1024x768 display: MONITOR_DEFAULTTONULL gives nullptr, while
    // MONITOR_DEFAULTTONEAREST still finds the one monitor.
    EXPECT_EQ(MonitorFromRect(&far, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_NE(MonitorFromRect(&far, MONITOR_DEFAULTTONEAREST), nullptr);
    MONITORINFO info;
    // A value that MonitorFromRect never returned is refused.
    EXPECT_FALSE(GetMonitorInfo(reinterpret_cast<HMONITOR>(uintptr_t{9}), &info));
    HWND window = MakeWindow();
    EXPECT_NE(GetDC(window), nullptr);
    DestroyWindow(window);
    // Once the window is destroyed, GetDC on it gives nullptr.
    EXPECT_EQ(GetDC(window), nullptr);
}

TEST(CursorTest, DisplayCounterAndPosition) {
    // ShowCursor keeps a counter that starts at 0; each false lowers it and each true raises it,
    // giving -1, -2, -1, 0. SDL's cursor shows only while the count is 0 or more.
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(ShowCursor(false), -2);
    EXPECT_EQ(ShowCursor(true), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "hidden until the count is 0 again";
    EXPECT_EQ(ShowCursor(true), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    HWND window = MakeWindow(100, 50, 640, 480);
    // SetCursorPos takes screen coordinates. (130, 70) lies inside the window at (100, 50), and
    // GetCursorPos reads the same point back.
    ASSERT_TRUE(SetCursorPos(130, 70));
    POINT point;
    ASSERT_TRUE(GetCursorPos(&point));
    EXPECT_EQ(point.x, 130);
    EXPECT_EQ(point.y, 70);
    DestroyWindow(window);
}

// With no display, the box writes "caption: text" and a newline to standard error and returns
// IDOK.
TEST(MessageBoxTest, HeadlessBoxesGoToStandardErrorAndReturnAtOnce) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(nullptr, "ウィンドウの生成に失敗しました。", "起動エラー", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "起動エラー: ウィンドウの生成に失敗しました。\n");

    // Even with a display named, the switch keeps every box away. The
    // environment is put back: later tests of this program read it.
    auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return std::make_pair(value != nullptr, std::string(value ? value : ""));
    };
    auto restore = [](const char* name, const std::pair<bool, std::string>& value) {
        if (value.first)
            setenv(name, value.second.c_str(), 1);
        else
            unsetenv(name);
    };
    const auto display = saved("DISPLAY"), driver = saved("SDL_VIDEODRIVER");
    setenv("DISPLAY", ":99", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ::testing::internal::CaptureStderr();
    // With an empty caption the prefix is left out and only the text is written.
    EXPECT_EQ(MessageBox(nullptr, "text", "", MB_OK), IDOK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "text\n");
    restore("DISPLAY", display);
    restore("SDL_VIDEODRIVER", driver);
}

// When the keycode names a Latin letter or digit, the key maps by it, so AZERTY's Q key gives 'A'.
// Otherwise the scancode decides, as for Cyrillic or AZERTY's '&'. Keys with no usable Windows
// code map to 0.
TEST(KeyMapTest, LettersAndDigitsByLayoutOtherKeysByPosition) {
    const struct { SDL_Scancode scancode; SDL_Keycode keycode; uint8_t expected; } kCases[] = {
        {SDL_SCANCODE_A, SDLK_a, 'A'},
        {SDL_SCANCODE_Q, SDLK_a, 'A'},          // AZERTY: the key that types 'a'
        {SDL_SCANCODE_Q, 0x439, 'Q'},           // a Cyrillic layout: by position
        {SDL_SCANCODE_1, SDLK_AMPERSAND, '1'},  // AZERTY's top row types symbols
        {SDL_SCANCODE_0, SDLK_0, '0'},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, VK_NUMPAD0},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, VK_RETURN},
        {SDL_SCANCODE_F24, SDLK_F24, VK_F24},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, VK_LSHIFT},
        {SDL_SCANCODE_RALT, SDLK_RALT, VK_RMENU},
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, VK_OEM_1},
        {SDL_SCANCODE_INTERNATIONAL3, SDLK_UNKNOWN, VK_OEM_5},  // the yen key
        {SDL_SCANCODE_MODE, SDLK_MODE, 0},
        {SDL_SCANCODE_KP_EQUALS, SDLK_KP_EQUALS, 0},  // Windows' code for it is one the engine keeps for itself
        {SDL_SCANCODE_LANG5, SDLK_UNKNOWN, VK_OEM_AUTO},  // hankaku/zenkaku
        {SDL_SCANCODE_MENU, SDLK_MENU, VK_APPS},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.scancode);
        EXPECT_EQ(VirtualKeyFromSdl(c.scancode, c.keycode), c.expected);
    }
    // GenericVirtualKey folds a left or right variant into the key without a side and leaves other
    // keys as they are.
    EXPECT_EQ(GenericVirtualKey(VK_RCONTROL), VK_CONTROL);
    EXPECT_EQ(GenericVirtualKey('A'), 'A');
}

}  // namespace
}  // namespace velmora::platform
