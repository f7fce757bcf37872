// Under Xvfb (see CMakeLists.txt): the start-up error box is a window whose
// pixels are the picture of its Japanese text, and the close request a window
// manager sends answers it. Skipped without an X server.
#include <gtest/gtest.h>  // before X11, whose macros (None, Bool) break it

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/sdl/message_box.h"
#include "platform/sdl/message_box_picture.h"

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

Window FindWindowNamed(Display* display, const std::string& name) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i)
        if (WindowName(display, children[i]) == name) found = children[i];
    if (children) XFree(children);
    return found;
}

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

TEST(X11Test, TheStartupErrorBoxShowsItsJapaneseText) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || std::string(driver) != "x11") GTEST_SKIP() << "needs an X server";
    // Short lines: the screen's width does not change where they break.
    MessageBoxPicture expected;
    ASSERT_FALSE(expected.Make(kText, MB_ICONERROR, 960, 900));

    bool found = false, shown = false;
    std::thread watcher([&] {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return;
        Window box = 0;
        for (int attempt = 0; attempt < 400 && !shown; ++attempt) {  // up to 20 seconds
            if (!box) box = FindWindowNamed(display, kCaption);
            if (box) shown = ShowsPicture(display, box, expected.GetPicture());
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        found = box != 0;
        if (box) {
            SendClose(display, box);
        } else {
            SDL_Event escape{};  // never leave the box waiting for a player
            escape.type = SDL_KEYDOWN;
            escape.key.keysym.sym = SDLK_ESCAPE;
            SDL_PushEvent(&escape);
        }
        XCloseDisplay(display);
    });
    setenv("VELMORA_NO_MESSAGEBOX", "0", 1);
    const int32_t answer = MessageBox(nullptr, kText, kCaption, MB_OK | MB_ICONERROR);
    setenv("VELMORA_NO_MESSAGEBOX", "1", 1);
    watcher.join();
    EXPECT_TRUE(found) << "no window named " << kCaption;
    EXPECT_TRUE(shown) << "the box does not show the picture of its text";
    EXPECT_EQ(answer, IDOK);  // closing an OK box answers OK
}

}  // namespace
}  // namespace velmora::platform
