// A window's class name is its X11 WM_CLASS, so the window manager and
// end-to-end checks can find it. And what another X client may do to the
// game's window: destroy it, or resize it back to back. The errors that the
// window's calls then meet are reported, not fatal, and the destruction asks
// the game to close as a termination signal does. Runs under Xvfb (see
// CMakeLists.txt); skipped elsewhere.
#include <gtest/gtest.h>  // before X11, whose macros (None, Bool) break it

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform/message_queue.h"
#include "platform/sdl/native_window.h"
#include "platform/sdl/x11_event_passes.h"
#include "platform/sdl/x11_window.h"
#include "platform/termination_signals.h"
#include "platform/under_x11.h"
#include "platform/window_manager.h"
#include "platform/window_placement.h"

namespace velmora::platform {
namespace {

LRESULT PlainProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

// A shown window of the class "Velmora" and its X11 side; null when it could not be made.
HWND ShowX11Window(SDL_SysWMinfo& info) {
    WNDCLASS windowClass;
    windowClass.lpfnWndProc = PlainProc;
    windowClass.lpszClassName = "Velmora";
    RegisterClass(&windowClass);  // 0 when an earlier test registered it already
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

// In a child: the game is ending from then on, and the errors it causes
// would keep those of a later test from being written.
TEST(X11Test, AWindowDestroyedByAnotherClientAsksToCloseAndItsErrorsAreOnlyReported) {
    if (!UnderX11()) GTEST_SKIP() << "needs an X server";
    const std::string end = RunInFreshChild([] {
        SDL_SysWMinfo info;
        const HWND window = ShowX11Window(info);
        if (!window) return 1;
        Display* other = XOpenDisplay(nullptr);
        if (!other) return 2;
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
        const bool asked = TakeTerminationRequest() && IsTerminating();
        // Its SDL window is let go: SDL's hide, inside its destroy, would wait for an UnmapNotify.
        const bool letGo = GetNativeWindow(window) == nullptr;
        DestroyWindow(window);
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
        SDL_PumpEvents();
        const std::string said = testing::internal::GetCapturedStderr();
        if (!asked) return 3;
        if (!letGo) return 4;
        for (const char* line : {"another program destroyed the game's window", "X error BadWindow",
                                 "the window or resource is gone; the game goes on"}) {
            if (said.find(line) == std::string::npos) {
                std::fprintf(stderr, "not said: %s\nsaid: %s", line, said.c_str());
                return 5;
            }
        }
        return 0;
    });
    EXPECT_EQ(end, "exit 0");
}

// Another client resizing the window back to back, across the pointer (SDL
// asks the X server about each crossing, and about the keys' state after
// it): each pass over the events takes a bounded part of them, of each
// change of state the newest, so passes end while the storm goes on, and
// the window ends at the last size asked for.
TEST(X11Test, AResizeStormHoldsNoPassAndEndsAtItsLastSize) {
    if (!UnderX11()) GTEST_SKIP() << "needs an X server";
    SDL_SysWMinfo info;
    const HWND window = ShowX11Window(info);
    ASSERT_NE(window, nullptr);
    const Window id = info.info.x11.window;
    std::atomic<unsigned> sent{0};
    std::atomic<bool> stop{false}, raging{true};
    std::thread storm([&] {
        Display* other = XOpenDisplay(nullptr);
        // Inside the window at 480x360, outside it at 400x300.
        if (other) XWarpPointer(other, 0, DefaultRootWindow(other), 0, 0, 0, 0, 440, 330);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (unsigned i = 0; other && !stop && std::chrono::steady_clock::now() < end; sent = ++i) {
            XResizeWindow(other, id, i % 2 ? 400 : 480, i % 2 ? 300 : 360);
            XFlush(other);
            if (i % 64 == 63) XSync(other, False);  // the connection never fills up
        }
        raging = false;
        if (!other) return;
        XResizeWindow(other, id, 432, 324);  // the last
        XSync(other, False);
        XCloseDisplay(other);
    });
    while (sent < 256 && raging) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    MSG message;
    for (int pass = 0; pass < 20 && raging; ++pass) (void)PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
    const bool passesEnded = raging;  // twenty passes over the events ended while the storm went on
    stop = true;
    storm.join();
    EXPECT_TRUE(passesEnded) << "a pass over the events lasted as long as the storm";

    RECT client{};
    for (int pass = 0; pass < 100 && (client.right != 432 || client.bottom != 324); ++pass) {
        (void)PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
        ASSERT_TRUE(GetClientRect(window, &client));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(client.right, 432);
    EXPECT_EQ(client.bottom, 324);
    DestroyWindow(window);
}

// A flood of messages from another client is held back within its bound:
// the oldest of them are dropped, once said on standard error, and the
// window manager's close request sent amid the flood still comes.
TEST(X11Test, AFloodOfMessagesIsHeldWithinItsBoundAndACloseRequestStillComes) {
    if (!UnderX11()) GTEST_SKIP() << "needs an X server";
    SDL_SysWMinfo info;
    const HWND window = ShowX11Window(info);
    ASSERT_NE(window, nullptr);
    const Window id = info.info.x11.window;
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = id;
    message.xclient.format = 32;
    const auto send = [&](const char* kind, long first, int count) {
        message.xclient.message_type = XInternAtom(other, kind, False);
        message.xclient.data.l[0] = first;
        for (int i = 0; i < count; ++i) XSendEvent(other, id, False, NoEventMask, &message);
    };
    send("VELMORA_FLOOD", 0, 3 * static_cast<int>(kX11EventsHeldBack));
    send("WM_PROTOCOLS", static_cast<long>(XInternAtom(other, "WM_DELETE_WINDOW", False)), 1);
    send("VELMORA_FLOOD", 0, 3 * static_cast<int>(kX11EventsHeldBack));
    XSync(other, False);
    XCloseDisplay(other);

    testing::internal::CaptureStderr();
    MSG taken;
    for (int pass = 0; pass < 1000 && IsWindow(window); ++pass)
        while (PeekMessage(&taken, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&taken);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(IsWindow(window)) << "the close request was lost in the flood";
    EXPECT_NE(said.find("more events than it can take; the oldest are dropped"), std::string::npos) << said;
    if (IsWindow(window)) DestroyWindow(window);
}

// Xlib's input method sends its server each key and waits for the answer on
// a window of its own, reading events until it comes: while the game
// window's events are held back, another window's still come, or the game
// would wait for good.
TEST(X11Test, AnotherWindowsEventsComeWhileTheGameWindowsAreHeldBack) {
    if (!UnderX11()) GTEST_SKIP() << "needs an X server";
    SDL_SysWMinfo info;
    const HWND window = ShowX11Window(info);
    ASSERT_NE(window, nullptr);
    Display* display = info.info.x11.display;
    const Window own = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSync(display, False);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);

    BeginX11EventPass();
    const Atom changed = XInternAtom(other, "VELMORA_CHANGED", False);
    for (long value = 0; value < 2; ++value)  // the second change of the game window's property is held back
        XChangeProperty(other, info.info.x11.window, changed, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
    XEvent answer{};
    answer.xclient.type = ClientMessage;
    answer.xclient.window = own;
    answer.xclient.message_type = XInternAtom(other, "VELMORA_ANSWER", False);
    answer.xclient.format = 32;
    XSendEvent(other, own, False, NoEventMask, &answer);
    XSync(other, False);
    XCloseDisplay(other);
    XSync(display, False);  // all of them read
    XEvent taken;
    EXPECT_TRUE(XCheckTypedWindowEvent(display, own, ClientMessage, &taken)) << "the answer was held back";

    XDestroyWindow(display, own);
    DestroyWindow(window);
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// An error that comes again and again (a request made every frame) is
// written once; a few seconds later its next one is written with the count of
// those left unsaid. Another error is written at once.
TEST(X11Test, AnErrorThatRepeatsIsWrittenOnceThenWithItsCount) {
    if (!UnderX11()) GTEST_SKIP() << "needs an X server";
    SDL_SysWMinfo info;
    const HWND window = ShowX11Window(info);
    ASSERT_NE(window, nullptr);
    Display* display = info.info.x11.display;
    const Window nowhere = 0x7ffff00;  // no client's window
    testing::internal::CaptureStderr();
    for (int i = 0; i < 100; ++i) XMapWindow(display, nowhere);
    XSync(display, False);
    XUnmapWindow(display, nowhere);
    XSync(display, False);
    std::string said = testing::internal::GetCapturedStderr();
    const auto count = [&](const std::string& text) {
        size_t found = 0;
        for (size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1)) ++found;
        return found;
    };
    EXPECT_EQ(count("X error BadWindow"), 2u) << said;
    EXPECT_EQ(count("(X_MapWindow)"), 1u) << said;
    EXPECT_EQ(count("(X_UnmapWindow)"), 1u) << said;

    std::this_thread::sleep_for(std::chrono::milliseconds(5100));
    testing::internal::CaptureStderr();
    XMapWindow(display, nowhere);
    XSync(display, False);
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count("(X_MapWindow)"), 1u) << said;
    EXPECT_EQ(count("(99 more like it in the 5 s before, not written)"), 1u) << said;
    DestroyWindow(window);
}

// A window not shown yet says full screen in its own state, which the
// window manager reads when it maps it: the state's other entries stay.
TEST(X11Test, AnUnmappedWindowsFullScreenStateKeepsItsOtherEntries) {
    if (!UnderX11()) GTEST_SKIP() << "needs an X server";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SDL_Window* window = SDL_CreateWindow("unmapped", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    Display* display = info.info.x11.display;
    const Window id = info.info.x11.window;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    const Atom full = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(display, id, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&above),
                    1);
    const auto states = [&] {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<Atom> atoms;
        if (XGetWindowProperty(display, id, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
                Success && data)
            atoms.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
        if (data) XFree(data);
        return atoms;
    };
    EXPECT_TRUE(SetNativeFullScreen(window, true, 800, 600));
    EXPECT_EQ(states(), (std::vector<Atom>{above, full}));
    EXPECT_TRUE(SetNativeFullScreen(window, false, 64, 64));
    EXPECT_EQ(states(), std::vector<Atom>{above});
    SDL_DestroyWindow(window);
}

// A window that may not be resized has a least and a largest size, its own:
// a window manager that honours them would keep them in full screen too, so
// full screen is asked without them, and the window has them back at the
// size it returns to. A window that may be resized keeps what SDL gave it.
TEST(X11Test, FullScreenIsAskedWithoutTheSizeLimitsOfAFixedWindow) {
    if (!UnderX11()) GTEST_SKIP() << "needs an X server";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SDL_Window* window = SDL_CreateWindow("fixed", 0, 0, 320, 240, 0);
    ASSERT_NE(window, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    Display* display = info.info.x11.display;
    const Window id = info.info.x11.window;
    // "least..largest", each a size or "-" when not given.
    const auto limits = [&] {
        XSizeHints hints{};
        long given = 0;
        XGetWMNormalHints(display, id, &hints, &given);
        const auto size = [](bool set, int width, int height) {
            return set ? std::to_string(width) + "x" + std::to_string(height) : std::string("-");
        };
        return size(hints.flags & PMinSize, hints.min_width, hints.min_height) + ".." +
               size(hints.flags & PMaxSize, hints.max_width, hints.max_height);
    };
    ASSERT_EQ(limits(), "320x240..320x240") << "SDL's own, for a fixed window";
    SetNativeFullScreen(window, true, 800, 600);
    EXPECT_EQ(limits(), "-..-");
    SetNativeFullScreen(window, false, 320, 240);
    EXPECT_EQ(limits(), "320x240..320x240");

    SDL_SetWindowResizable(window, SDL_TRUE);
    const std::string resizable = limits();
    SetNativeFullScreen(window, true, 800, 600);
    EXPECT_EQ(limits(), "-..-");
    SDL_SetWindowResizable(window, SDL_FALSE);  // as the style of a full-screen window has it
    SDL_SetWindowResizable(window, SDL_TRUE);   // and the window's own again, before it leaves
    SetNativeFullScreen(window, false, 320, 240);
    EXPECT_EQ(limits(), resizable);
    SDL_DestroyWindow(window);
}

}  // namespace
}  // namespace velmora::platform
