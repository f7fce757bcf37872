// Window classes, the listener chain, fitted creation, full screen and the aspect lock.
#include "shell/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/display.h"
#include "platform/message_queue.h"
#include "platform/sdl/native_window.h"
#include "platform/window_manager.h"
#include "platform/window_placement.h"
#include "platform/sdl/window_events.h"
#include "shell/game_window.h"
#include "window_style.h"

namespace velmora {
namespace {

using namespace platform;

using platform::testing::PushWindowEvent;
// Every call pushes nothing itself; it only drains the events already queued and dispatches each
// one to its window's procedure, so tests push an event first and then call this.
const auto Pump = platform::testing::PumpAndDispatch;

// A window whose own procedure counts what reaches it.
class CCountingWindow : public CGameWindow {
public:
    // Listeners run before this procedure, so a WM_CLOSE that a listener ends never reaches it and
    // is not counted.
    bool WindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        // The count is taken before the base procedure runs, so it still goes up when the default
        // handling then destroys the window.
        if (message == WM_CLOSE) ++m_closes;
        return CGameWindow::WindowProc(window, message, wParam, lParam, result);
    }
    int m_closes = 0;
};

// Create returns false on success. The test platform's desktop is 1024 x 768, so centring 800 x
// 600 gives x = (1024 - 800) / 2 = 112 and y = 84.
TEST(WindowTest, CreatedCentredOnTheDesktopAndFoundFromItsHandle) {
    CWindow window;
    ASSERT_FALSE(window.Create(CWindow::kCentered, CWindow::kCentered, 800, 600, nullptr, "Velmora", "", kFramedStyle,
                               SW_SHOWNORMAL, nullptr));
    EXPECT_EQ(window.GetDesktopWidth(), 1024);
    EXPECT_EQ(window.GetX(), (1024 - 800) / 2);
    EXPECT_EQ(window.GetY(), (768 - 600) / 2);
    EXPECT_FLOAT_EQ(window.GetAspectRatio(), 800.0f / 600.0f);
    // Create adds WS_CLIPCHILDREN to the style it is given, and GetStyle reports the combined
    // value.
    EXPECT_EQ(window.GetStyle(), kFramedStyle | WS_CLIPCHILDREN);
    EXPECT_EQ(window.GetClassName(), "Velmora");
    ASSERT_NE(window.GetHandle(), nullptr);
    EXPECT_NE(window.GetDC(), nullptr);
    // The "core" property on the native handle points back at the CWindow, which is how a handle
    // is mapped to its object.
    EXPECT_EQ(GetProp(window.GetHandle(), "core"), &window);
    EXPECT_TRUE(IsWindowVisible(window.GetHandle()));
    RECT rect;
    GetWindowRect(window.GetHandle(), &rect);
    EXPECT_EQ(rect.left, 112);
    EXPECT_EQ(rect.bottom - rect.top, 600);
    ASSERT_FALSE(g_windowList.empty());
    EXPECT_EQ(g_windowList.front(), &window);

    // Created again: the old window and class go first.
    const HWND first = window.GetHandle();
    // Creating over a live window destroys the old native window and class first, so the list
    // still holds this object once and the first handle is no longer a window.
    ASSERT_FALSE(window.Create(10, 20, 320, 240, nullptr, "Velmora", "", kFramedStyle, SW_SHOWNORMAL, nullptr));
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(window.GetX(), 10);
    EXPECT_EQ(std::count(g_windowList.begin(), g_windowList.end(), &window), 1) << "listed once";
    window.Destroy();
    EXPECT_EQ(std::count(g_windowList.begin(), g_windowList.end(), &window), 0) << "a destroyed window is no top-level one";
    EXPECT_EQ(window.GetHandle(), nullptr);
    EXPECT_EQ(window.GetClassName(), "");
    // A second Destroy on an emptied window must do nothing and must not fail.
    window.Destroy();  // nothing left to destroy
}

// A plain CWindow refuses a size larger than the desktop, with true meaning failure. It registers
// no class, so registering the same class name here succeeds.
TEST(WindowTest, AWindowLargerThanTheDesktopIsRefusedBeforeAnythingIsMade) {
    {
        CWindow window;
        EXPECT_TRUE(window.Create(CWindow::kCentered, CWindow::kCentered, 1920, 1080, nullptr, "Velmora", "",
                                  kFramedStyle, SW_SHOWNORMAL, nullptr));
        EXPECT_EQ(window.GetHandle(), nullptr);
        EXPECT_TRUE(g_windowList.empty());
        WNDCLASS probe;
        probe.lpfnWndProc = DefWindowProc;
        probe.lpszClassName = "Velmora";
        EXPECT_NE(RegisterClass(&probe), 0) << "no class was registered";
        // The probe class is unregistered so that later tests can register "Velmora" again.
        UnregisterClass("Velmora");
    }
    // A class name in use fails the second window.
    CWindow first, second;
    ASSERT_FALSE(first.Create(0, 0, 100, 100, nullptr, "Shared", "", kFramedStyle, SW_SHOWNORMAL, nullptr));
    // The class name is still registered by the first window, so the second Create fails.
    EXPECT_TRUE(second.Create(0, 0, 100, 100, nullptr, "Shared", "", kFramedStyle, SW_SHOWNORMAL, nullptr));
    second.Destroy();
    EXPECT_TRUE(IsWindow(first.GetHandle())) << "the failed window does not take the other's class away";
    // Unregistering fails while the first window of that class still exists.
    EXPECT_FALSE(UnregisterClass("Shared"));
}

// Listeners are keyed by an address, so any object's address serves as a key.
TEST(WindowTest, ANativeWindowThatIsNotMadeIsAFailure) {
    CWindow window;
    const int key = 0;
    window.AddListener(&key, [](HWND, uint32_t message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_CREATE) return true;
        // A WM_CREATE answered with -1 makes native creation fail. Create then reports failure and
        // leaves no handle and no entry in the window list.
        result = -1;  // refuse the window
        return false;
    });
    EXPECT_TRUE(window.Create(0, 0, 100, 100, nullptr, "Velmora", "", kFramedStyle, SW_SHOWNORMAL, nullptr));
    EXPECT_EQ(window.GetHandle(), nullptr);
    EXPECT_TRUE(g_windowList.empty());
}

// Listeners are ordered by their key addresses, not by the order they were added, and a listener
// that returns false stops the chain and its result becomes the message's result.
TEST(WindowTest, ListenersRunInKeyOrderAndAFalseEndsTheMessage) {
    CCountingWindow window;
    ASSERT_FALSE(window.Create(0, 0, 100, 100, nullptr, "Velmora", "", kFramedStyle, SW_SHOWNORMAL, nullptr));
    // The elements of one array have rising addresses, so the key order is keys[0], keys[1],
    // keys[2].
    const int keys[3] = {};
    std::vector<int> calls;
    window.AddListener(&keys[2], [&](HWND, uint32_t message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_USER) calls.push_back(2);
        return true;
    });
    window.AddListener(&keys[0], [&](HWND, uint32_t message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_USER) calls.push_back(0);
        return true;
    });
    window.AddListener(&keys[1], [&](HWND, uint32_t message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message == WM_USER) calls.push_back(1);
        if (message != WM_USER || wParam != 1) return true;
        result = 42;
        return false;
    });
    // With wParam 0 all three listeners let the message through, and default handling of WM_USER
    // gives 0.
    EXPECT_EQ(SendMessage(window.GetHandle(), WM_USER, 0, 0), 0);
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));
    calls.clear();
    // With wParam 1 the keys[1] listener ends the message with 42, so the keys[2] listener is
    // never called.
    EXPECT_EQ(SendMessage(window.GetHandle(), WM_USER, 1, 0), 42);
    EXPECT_EQ(calls, (std::vector<int>{0, 1}));

    // From here the listener under keys[1] passes everything except WM_CLOSE, which it ends with
    // result 0.
    window.AddListener(&keys[1], [](HWND, uint32_t message, WPARAM, LPARAM, LRESULT& result) {
        result = 0;
        return message != WM_CLOSE;  // veto closing
    });
    window.RemoveListener(&keys[2]);
    // A pushed SDL close event reaches the window as WM_CLOSE once it is pumped.
    PushWindowEvent(window.GetHandle(), SDL_WINDOWEVENT_CLOSE);
    Pump();
    EXPECT_TRUE(IsWindow(window.GetHandle())) << "neither WindowProc nor DefWindowProc saw WM_CLOSE";
    EXPECT_EQ(window.m_closes, 0);

    // With no listener left to veto it, WM_CLOSE reaches CCountingWindow and then the default
    // handling, which destroys the window.
    window.RemoveListener(&keys[1]);
    PushWindowEvent(window.GetHandle(), SDL_WINDOWEVENT_CLOSE);
    Pump();
    EXPECT_EQ(window.m_closes, 1);
    EXPECT_FALSE(IsWindow(window.GetHandle()));
}

// Removing a listener from inside its own call must not break the walk over the chain, so the
// keys[1] listener still sees both messages.
TEST(WindowTest, AListenerMayRemoveItself) {
    CWindow window;
    ASSERT_FALSE(window.Create(0, 0, 100, 100, nullptr, "Velmora", "", kFramedStyle, SW_SHOWNORMAL, nullptr));
    const int keys[2] = {};
    int later = 0;
    window.AddListener(&keys[0], [&](HWND, uint32_t, WPARAM, LPARAM, LRESULT&) {
        window.RemoveListener(&keys[0]);
        return true;
    });
    window.AddListener(&keys[1], [&](HWND, uint32_t message, WPARAM, LPARAM, LRESULT&) {
        later += message == WM_USER;
        return true;
    });
    SendMessage(window.GetHandle(), WM_USER, 0, 0);
    SendMessage(window.GetHandle(), WM_USER, 0, 0);
    EXPECT_EQ(later, 2);
}

// FitToDesktop takes the largest client of the asked shape that fits the desktop less the frame.
// It then centres that client size, without the frame, in the desktop, truncating. In the first
// case the client height is 768 - 39 = 729, the width 729 * 16 / 9 = 1296, and x = (1366 - 1296) /
// 2 = 35.
TEST(GameWindowTest, ATooLargeWindowIsFittedToTheDesktopOnce) {
    const struct {
        int32_t desktopWidth, desktopHeight, frameWidth, frameHeight, askedWidth, askedHeight;
        FittedPlacement expected;
    } kCases[] = {
        {1366, 768, 16, 39, 1920, 1080, {35, 0, 1296, 729}},  // wider desktop: full height
        {1024, 768, 16, 39, 1920, 1080, {0, 100, 1008, 567}},  // narrower: full width, centred vertically
        {1024, 768, 0, 0, 1920, 1080, {0, 96, 1024, 576}},
        {800, 600, 16, 39, 640, 960, {213, 0, 374, 561}},  // a tall shape,
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.askedWidth);
        const FittedPlacement p =
            FitToDesktop(c.desktopWidth, c.desktopHeight, c.frameWidth, c.frameHeight, c.askedWidth, c.askedHeight);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
    }

    // Unlike CWindow, CGameWindow fits a too-large request instead of refusing it. The result
    // matches the zero-frame case, and the window rectangle equals the client height, so the test
    // platform's window here has no frame.
    CGameWindow window;
    ASSERT_FALSE(window.Create(CWindow::kCentered, CWindow::kCentered, 1920, 1080, nullptr, "Velmora", "", kFramedStyle,
                               SW_SHOWNORMAL, nullptr));
    EXPECT_EQ(window.GetClientWidth(), 1024);
    EXPECT_EQ(window.GetClientHeight(), 576);
    EXPECT_EQ(window.GetY(), 96);
    RECT rect;
    GetWindowRect(window.GetHandle(), &rect);
    EXPECT_EQ(rect.bottom - rect.top, 576);
}

// KeepAspectWhileSizing returns the mode it used and takes the previous one: false derives the
// height from the width, true the width from the height. A corner drag keeps the mode it is given.
TEST(GameWindowTest, TheAspectLockFollowsTheDraggedEdgeAndTheLastMode) {
    // A 4:3 window of 800 x 600 with a 16 x 39 frame at (100, 50); frame sizes are passed plus one.
    const float a = 800.0f / 600.0f;
    // The rectangle is 800 + 16 = 916 wide and 600 + 39 = 639 tall, with the window at x 100 and y
    // 50.
    const RECT start{100, 50, 916, 689};
    RECT proposed{100, 50, 1016, 689};  // the right edge dragged 100 pixels
    bool mode = KeepAspectWhileSizing(proposed, WMSZ_RIGHT, start, 17, 40, a, false);
    EXPECT_FALSE(mode);
    // The client width is 1016 - 100 - 16 = 900, so the client height is 900 / (4 / 3) = 675.
    EXPECT_EQ(proposed.bottom, 50 + 675 + 39) << "the bottom edge follows";
    EXPECT_EQ(proposed.right, 1016);

    const RECT afterRight = proposed;
    proposed.top = 0;  // then the top edge dragged up
    mode = KeepAspectWhileSizing(proposed, WMSZ_TOP, afterRight, 17, 40, a, mode);
    EXPECT_TRUE(mode);
    EXPECT_EQ(proposed.right, 100 + 966 + 16) << "the right edge follows";  // (764 - 39) * 4 / 3 = 966.67
    EXPECT_EQ(proposed.top, 0);

    const RECT afterTop = proposed;
    proposed.right += 50;
    proposed.bottom += 10;  // a corner drag keeps deriving the width
    mode = KeepAspectWhileSizing(proposed, WMSZ_BOTTOMRIGHT, afterTop, 17, 40, a, mode);
    EXPECT_TRUE(mode);
    // The true mode from the top drag is kept, so the new bottom sets the width and the dragged
    // right edge is overridden.
    EXPECT_EQ(proposed.right, 100 + static_cast<int32_t>((proposed.bottom - 39) * a) + 16);

    RECT left{0, 50, 916, 689};  // the left edge of the start window dragged
    EXPECT_FALSE(KeepAspectWhileSizing(left, WMSZ_TOPLEFT, start, 17, 40, a, false));
    // With the left edge moved, the top edge is adjusted and the bottom stays put: 689 - 675 - 39
    // = -25.
    EXPECT_EQ(left.top, 689 - static_cast<int32_t>(900 / a) - 39);
}

TEST(GameWindowTest, AnAspectLockedWindowIsCorrectedAfterTheWindowManagerSizedIt) {
    CGameWindow window;
    ASSERT_FALSE(window.Create(100, 50, 800, 600, nullptr, "Velmora", "", WS_OVERLAPPEDWINDOW, SW_SHOWNORMAL,
                               nullptr));
    // Pumping first handles the events from creation, so only the pushed resize is dispatched with
    // the lock on.
    Pump();
    window.SetFixedAspectRatio(true);
    // A 1000 x 600 size from the window manager breaks 4:3, and the lock answers by setting the
    // height from the width: 1000 * 3 / 4 = 750.
    PushWindowEvent(window.GetHandle(), SDL_WINDOWEVENT_RESIZED, 1000, 600);
    Pump();
    int width = 0, height = 0;
    SDL_GetWindowSize(GetNativeWindow(window.GetHandle()), &width, &height);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 750);
    RECT client;
    GetClientRect(window.GetHandle(), &client);
    // The client rectangle must agree with the corrected native size, not with the size in the
    // event.
    EXPECT_EQ(client.bottom, 750);
}

// Leaving full screen returns to where the window was created, not to where it was when full
// screen began.
TEST(GameWindowTest, FullScreenCoversTheMonitorAndLeavingRestoresTheCreationPlace) {
    CGameWindow window;
    ASSERT_FALSE(window.Create(100, 50, 640, 480, nullptr, "Velmora", "", kFramedStyle, SW_SHOWNORMAL, nullptr));
    SetWindowPos(window.GetHandle(), nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);  // the player moves it

    window.ToggleFullScreen();
    EXPECT_TRUE(window.IsFullScreen());
    EXPECT_EQ(window.GetX(), 0);
    EXPECT_EQ(window.GetY(), 0);
    EXPECT_TRUE(SDL_GetWindowFlags(GetNativeWindow(window.GetHandle())) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    RECT rect;
    GetWindowRect(window.GetHandle(), &rect);
    EXPECT_EQ(rect.right - rect.left, 1024);
    // While full screen, the style is replaced by WS_POPUP | WS_CLIPCHILDREN; WS_VISIBLE is masked
    // out of the comparison.
    EXPECT_EQ(static_cast<uint32_t>(GetWindowLong(window.GetHandle(), GWL_STYLE)) & ~WS_VISIBLE,
              WS_POPUP | WS_CLIPCHILDREN);

    window.ToggleFullScreen();
    EXPECT_FALSE(window.IsFullScreen());
    GetWindowRect(window.GetHandle(), &rect);
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.top, 50);
    EXPECT_EQ(rect.right - rect.left, 640);
    EXPECT_TRUE(IsWindowVisible(window.GetHandle()));
    // After leaving, the native style is back to the style Create stored.
    EXPECT_EQ(static_cast<uint32_t>(GetWindowLong(window.GetHandle(), GWL_STYLE)) & ~WS_VISIBLE, window.GetStyle());

    ShowWindow(window.GetHandle(), SW_MINIMIZE);
    window.ToggleFullScreen();
    // A minimised window is restored before full screen is toggled.
    EXPECT_FALSE(IsIconic(window.GetHandle())) << "a minimised window is restored first";
}

// Full screen is what the window system made of the request: a window
// manager that takes full screen back (its own key, or a refusal) leaves the
// window at its size, and the window is then not full screen, though it
// asked to be; the next toggle leaves the full screen it asked for.
TEST(GameWindowTest, FullScreenIsTheWindowCoveringItsMonitorNotTheRequest) {
    CGameWindow window;
    ASSERT_FALSE(window.Create(100, 50, 640, 480, nullptr, "Velmora", "", kFramedStyle, SW_SHOWNORMAL, nullptr));
    window.ToggleFullScreen();
    ASSERT_TRUE(window.IsFullScreen());

    // This event stands for a window manager putting the window back at its windowed size while it
    // is still full screen.
    platform::testing::PushWindowEvent(window.GetHandle(), SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480);
    platform::testing::PumpAndDispatch();
    EXPECT_FALSE(window.IsFullScreen());

    // The window had asked for full screen, so this toggle leaves it and changes nothing visible.
    window.ToggleFullScreen();
    EXPECT_FALSE(window.IsFullScreen());
    window.ToggleFullScreen();
    EXPECT_TRUE(window.IsFullScreen()) << "asked again, and covering the monitor";
}

// Only top-level windows are listed: the WS_POPUP dialog counts, and the WS_CHILD window with a
// parent does not.
TEST(GameWindowTest, TheWindowListHoldsTopLevelWindowsInCreationOrder) {
    auto game = std::make_unique<CGameWindow>();
    CWindow dialog, child;
    ASSERT_FALSE(game->Create(0, 0, 200, 100, nullptr, "Velmora", "", kFramedStyle, SW_SHOWNORMAL, nullptr));
    ASSERT_FALSE(dialog.Create(0, 0, 200, 100, nullptr, "CDialog", "", WS_POPUP | WS_CAPTION, SW_SHOWNORMAL, nullptr));
    ASSERT_FALSE(child.Create(0, 0, 20, 10, nullptr, "Child", "", WS_CHILD, SW_SHOWNORMAL, dialog.GetHandle()));
    ASSERT_EQ(g_windowList.size(), 2u);
    EXPECT_EQ(g_windowList.front(), game.get());
    // Destroying the object takes it off the list, so the dialog moves to the front.
    game.reset();
    ASSERT_EQ(g_windowList.size(), 1u);
    EXPECT_EQ(g_windowList.front(), &dialog);
}

}  // namespace
}  // namespace velmora
