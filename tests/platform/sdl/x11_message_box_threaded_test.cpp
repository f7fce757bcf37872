// Under Xvfb (see CMakeLists.txt): the start-up error box is a window whose
// pixels are the picture of its Japanese text, and the close request a window
// manager sends answers it. Skipped without an X server.
#include <gtest/gtest.h>  // before X11, whose macros (None, Bool) break it

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "child_process.h"
#include "platform/termination_signals.h"
#include "platform/under_x11.h"
#include "platform/message_box.h"
#include "platform/sdl/message_box_picture.h"
#include "platform/sdl/window_state.h"
#include "scoped_environment.h"
#include "temp_folder.h"

namespace velmora::platform {
namespace {

constexpr char kCaption[] = "起動エラー";
constexpr char kText[] =
    "起動スクリプトの読み込みに失敗しました。\n\nパックファイルパス: /game/velmora <NG>\n"
    "パッチファイル状況: \nホームディレクトリ: /game\nセーブディレクトリ: /game\n起動スクリプトパス: main.iet\n";

std::string WindowName(Display* display, Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    if (XGetWindowProperty(display, window, name, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success || !data)
        return {};
    std::string text(reinterpret_cast<const char*>(data), count);
    XFree(data);
    return text;
}

// The top-most window of that name: the box of an earlier test may not be gone yet.
Window FindWindowNamed(Display* display, const std::string& name) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count; ++i)  // bottom first
        if (WindowName(display, children[i]) == name) found = children[i];
    if (children) XFree(children);
    return found;
}

// A window may go away while it is looked at; the default handler would end the program.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// Whether the window shows exactly the picture (the colour bits of each pixel).
bool ShowsPicture(Display* display, Window window, const BoxPicture& picture) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
        attributes.width != picture.width || attributes.height != picture.height)
        return false;
    XImage* image = XGetImage(display, window, 0, 0, picture.width, picture.height, AllPlanes, ZPixmap);
    if (!image) return false;
    bool same = true;
    for (int y = 0; y < picture.height && same; ++y)
        for (int x = 0; x < picture.width && same; ++x)
            same = (XGetPixel(image, x, y) & 0xFFFFFF) ==
                   (picture.pixels[static_cast<size_t>(y) * picture.width + x] & 0xFFFFFF);
    XDestroyImage(image);
    return same;
}

void SendClose(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

// A key pressed and released in the window as the X server gives it, so that
// any box answers it, ours or another program's.
void SendKey(Display* display, Window window, KeySym key) {
    for (int type : {KeyPress, KeyRelease}) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.keycode = XKeysymToKeycode(display, key);
        event.xkey.same_screen = True;
        event.xkey.time = CurrentTime;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XSync(display, False);
}

void PushKey(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);  // stamped with the time it is pushed
}

// Shows a box and, once its window shows the picture of its text, answers it
// as answer does; the box's own answer. found and shown say what was seen,
// end how the box says it ended.
int32_t ShowAndAnswer(const char* text, uint32_t type, const std::function<void(Display*, Window)>& answer,
                      bool& found, bool& shown, MessageBoxEnd* end = nullptr) {
    MessageBoxPicture expected;
    EXPECT_FALSE(expected.Make(text, type, 960, 900));  // short lines: the screen's width changes nothing
    found = shown = false;
    const XErrorHandler previous = XSetErrorHandler(IgnoreXErrors);
    std::thread watcher([&] {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return PushKey(SDLK_ESCAPE);  // never leave the box waiting for a player
        Window box = 0;
        for (int attempt = 0; attempt < 400 && !shown; ++attempt) {  // up to 20 seconds
            box = FindWindowNamed(display, kCaption);
            if (box) shown = ShowsPicture(display, box, expected.GetPicture());
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        found = box != 0;
        if (box)
            answer(display, box);
        else
            PushKey(SDLK_ESCAPE);
        XCloseDisplay(display);
    });
    setenv("VELMORA_NO_MESSAGEBOX", "0", 1);
    const int32_t result = MessageBox(nullptr, text, kCaption, type, end);
    setenv("VELMORA_NO_MESSAGEBOX", "1", 1);
    watcher.join();
    // The box's start of the video may have put the engine's handler in
    // place of ours: that one stays, for what runs after this.
    const XErrorHandler current = XSetErrorHandler(previous);
    if (current != IgnoreXErrors) XSetErrorHandler(current);
    return result;
}

TEST(X11Test, TheStartupErrorBoxShowsItsJapaneseText) {
    if (!UnderX11()) GTEST_SKIP() << "needs an X server";
    bool found = false, shown = false;
    MessageBoxEnd end;
    // Closing an OK box answers OK, and says it was closed.
    EXPECT_EQ(ShowAndAnswer(kText, MB_OK | MB_ICONERROR, SendClose, found, shown, &end), IDOK);
    EXPECT_TRUE(end.dismissed);
    EXPECT_FALSE(end.windowClosed);
    EXPECT_TRUE(found) << "no window named " << kCaption;
    EXPECT_TRUE(shown) << "the box does not show the picture of its text";
}

TEST(X11Test, EnterAndEscapeAnswerTheBoxAndSayHowItClosed) {
    if (!UnderX11()) GTEST_SKIP() << "needs an X server";
    const struct { SDL_Keycode key; uint32_t type; int32_t answer; bool dismissed; } kCases[] = {
        {SDLK_ESCAPE, MB_OKCANCEL, IDCANCEL, true}, {SDLK_RETURN, MB_OKCANCEL, IDOK, false},
        {SDLK_KP_ENTER, MB_OKCANCEL, IDOK, false}, {SDLK_ESCAPE, MB_OK, IDOK, true},
        {SDLK_RETURN, MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL, false}};  // a box whose default is no
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.type == MB_OK ? " in an OK box" : ""));
        bool found = false, shown = false;
        MessageBoxEnd end;
        end.dismissed = !c.dismissed;
        const auto press = [&](Display*, Window) { PushKey(c.key); };
        EXPECT_EQ(ShowAndAnswer("続けますか?", c.type, press, found, shown, &end), c.answer);
        EXPECT_EQ(end.dismissed, c.dismissed);
        EXPECT_TRUE(shown);
    }
    // The close button cancels; an Enter pressed before the box appeared does not answer it.
    PushKey(SDLK_RETURN);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    bool found = false, shown = false;
    EXPECT_EQ(ShowAndAnswer("続けますか?", MB_OKCANCEL, SendClose, found, shown), IDCANCEL);
}

// Whether a close of the window waits for it among the events. A poll ends
// at the end of what the last pump brought: the close may come a pass later.
bool CloseLeftFor(SDL_Window* window) {
    SDL_Event event;
    for (int pass = 0; pass < 3; ++pass)
        while (SDL_PollEvent(&event))
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
                event.window.windowID == SDL_GetWindowID(window))
                return true;
    return false;
}

// A close asked of another window of the game (the owner's close button)
// closes the box as a no, and is left for that window, which then takes its
// close at once rather than after a second box.
TEST(X11Test, AnotherWindowsCloseEndsTheBoxAndIsLeftForThatWindow) {
    if (!UnderX11()) GTEST_SKIP() << "needs an X server";
    ASSERT_FALSE(EnsureVideo());
    SDL_Window* game = SDL_CreateWindow("", 0, 0, 64, 48, SDL_WINDOW_SHOWN);
    ASSERT_TRUE(game);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(game, &info));
    const Window gameWindow = info.info.x11.window;
    bool found = false, shown = false;
    MessageBoxEnd end;
    // A box that stays is answered after a while, so that the test fails rather than waits.
    const auto closeGame = [gameWindow](Display* display, Window) {
        SendClose(display, gameWindow);
        for (int attempt = 0; attempt < 200 && FindWindowNamed(display, kCaption); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (FindWindowNamed(display, kCaption)) PushKey(SDLK_ESCAPE);
    };
    EXPECT_EQ(ShowAndAnswer("続けますか?", MB_OKCANCEL, closeGame, found, shown, &end), IDCANCEL);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(end.shown);
    EXPECT_TRUE(end.dismissed);
    EXPECT_TRUE(end.windowClosed);
    EXPECT_TRUE(CloseLeftFor(game)) << "the game window's close was not left for it";
    SDL_DestroyWindow(game);
}

// A close of the game's window that waits in the queue already keeps a box
// from showing at all: a script that asks again as soon as its box closed
// with the window would otherwise flash a box for each question until the
// close is taken. The close stays for the window.
TEST(X11Test, NoBoxShowsWhileACloseOfTheGameWaits) {
    if (!UnderX11()) GTEST_SKIP() << "needs an X server";
    ASSERT_FALSE(EnsureVideo());
    SDL_Window* game = SDL_CreateWindow("", 0, 0, 64, 48, SDL_WINDOW_SHOWN);
    ASSERT_TRUE(game);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(game);
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    const ScopedEnvironment boxes("VELMORA_NO_MESSAGEBOX", "0");
    for (uint32_t type : {static_cast<uint32_t>(MB_OKCANCEL), static_cast<uint32_t>(MB_OK)}) {
        MessageBoxEnd end;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBox(nullptr, "続けますか?", kCaption, type, &end), type == MB_OK ? IDOK : IDCANCEL);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(end.shown);
        EXPECT_TRUE(end.dismissed);
        EXPECT_TRUE(end.windowClosed);
        EXPECT_NE(said.find("not shown, since a close of the game's window waits"), std::string::npos) << said;
    }
    EXPECT_TRUE(CloseLeftFor(game)) << "the game window's close was not left for it";
    SDL_DestroyWindow(game);
}

// With no font known to fontconfig (an empty configuration), the box still
// shows in a face of the system's font folders, and Escape and Enter answer
// its question no; with no font at all it is not shown and answers no at once.
TEST(X11Test, WithoutFontconfigTheBoxStillAnswersNo) {
    if (!UnderX11()) GTEST_SKIP() << "needs an X server";
    TempFolder folder;
    folder.Write("empty.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    const ScopedEnvironment config("FONTCONFIG_FILE", folder.Path() + "/empty.conf");
    const uint32_t question = MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING;
    for (KeySym key : {XK_Escape, XK_Return}) {
        SCOPED_TRACE(key == XK_Escape ? "Escape" : "Enter");
        bool found = false, shown = false;
        const auto press = [key](Display* display, Window box) { SendKey(display, box, key); };
        EXPECT_EQ(ShowAndAnswer("続けますか? Continue?", question, press, found, shown), IDCANCEL);
        EXPECT_TRUE(shown);
    }
    const ScopedEnvironment shared("XDG_DATA_DIRS", folder.Path());
    const ScopedEnvironment userData("XDG_DATA_HOME", folder.Path());
    // A box of another kind, should one appear, is answered as a player would close it.
    std::atomic<bool> stop{false};
    std::thread rescue([&stop] {
        Display* display = XOpenDisplay(nullptr);
        for (int attempt = 0; display && attempt < 100 && !stop; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (Window box = FindWindowNamed(display, kCaption)) SendKey(display, box, XK_Escape);
        }
        if (display) XCloseDisplay(display);
    });
    const ScopedEnvironment boxes("VELMORA_NO_MESSAGEBOX", "0");
    for (uint32_t type : {question, static_cast<uint32_t>(MB_OK)}) {
        MessageBoxEnd end;
        end.shown = true;
        end.dismissed = false;
        EXPECT_EQ(MessageBox(nullptr, "続けますか? Continue?", kCaption, type, &end), type == question ? IDCANCEL : IDOK);
        EXPECT_TRUE(end.dismissed);
        EXPECT_FALSE(end.shown);  // so that no caller takes the answer for the player's
    }
    stop = true;
    rescue.join();
}

// A SIGTERM while the box waits answers it as its close button would, so
// that the game saves and ends instead of waiting for the player; once the
// main window has taken it, no box is shown (a save failing at the exit).
// In a child: the process counts as ending from then on.
TEST(X11Test, ATerminationSignalAnswersTheBoxAndNoneAfterIt) {
    if (!UnderX11()) GTEST_SKIP() << "needs an X server";
    const std::string end = RunInFreshChild([] {
        InstallTerminationSignals();
        bool found = false, shown = false;
        const auto terminate = [](Display*, Window) { kill(getpid(), SIGTERM); };
        if (ShowAndAnswer("続けますか?", MB_OKCANCEL, terminate, found, shown) != IDCANCEL || !shown) return 1;
        if (!TakeTerminationRequest()) return 2;  // it is left for the main window
        setenv("VELMORA_NO_MESSAGEBOX", "0", 1);
        if (CanShowMessageBox()) return 3;  // else the box below would wait for a player who is not there
        if (MessageBox(nullptr, "セーブデータを書き込めませんでした。", "セーブエラー", MB_OK | MB_ICONERROR) != IDOK)
            return 4;
        return ::testing::Test::HasFailure() ? 5 : 0;
    });
    EXPECT_EQ(end, "exit 0");
}

}  // namespace
}  // namespace velmora::platform
