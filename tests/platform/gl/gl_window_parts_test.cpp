// A game window shown by parts of its back buffer (X11 and GLX): once the
// window may show another picture than the one drawn into it (an expose, a
// change of its size or of full screen) or a part was not shown (the X
// server refused it), the next present shows the whole picture, however
// small its change. What
// the window shows is read back from the X server. Runs under Xvfb (see
// CMakeLists.txt); skipped elsewhere.
#include <gtest/gtest.h>  // before X11, whose macros (None, Bool) break it

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gl/game_window.h"
#include "platform/gl/gl_swap_chain.h"
#include "platform/gl/gl_texture.h"
#include "platform/message_queue.h"
#include "platform/sdl/fake_ticks.h"
#include "platform/sdl/native_window.h"
#include "platform/sdl/x11_connection.h"
#include "platform/sdl/x11_event_passes.h"
#include "platform/under_x11.h"
#include "platform/window_placement.h"

namespace {
using CopySubBuffer = void (*)(Display*, XID, int, int, int, int);
CopySubBuffer g_copy = nullptr;  // the driver's
int g_partsShown = 0;            // parts of a back buffer asked to be shown
bool g_refuseParts = false;      // the X server refuses each part

// In place of the copy where the X server refuses it: a request that fails.
void CopyPart(Display* display, XID drawable, int x, int y, int width, int height) {
    ++g_partsShown;
    if (g_refuseParts) {
        XMapWindow(display, 0x7ffff00);  // no client's window
        return;
    }
    g_copy(display, drawable, x, y, width, height);
}
}  // namespace

// The swap chain finds the copy of a part here.
extern "C" void* SDL_GL_GetProcAddress(const char* name) {
    static auto* const real = reinterpret_cast<void* (*)(const char*)>(dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress"));
    void* found = real(name);
    if (!found || std::strcmp(name, "glXCopySubBufferMESA") != 0) return found;
    g_copy = reinterpret_cast<CopySubBuffer>(found);
    return reinterpret_cast<void*>(&CopyPart);
}

namespace velmora::platform {
namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr uint32_t kBlue = 0xFF2040C0u, kWhite = 0xFFFFFFFFu;  // 0xAARRGGBB

// A game window's swap chain on a pacer whose clock stands still, so that
// its swaps never wait and it soon shows parts; the picture it presents,
// and the window's X side.
class GlWindowParts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!UnderX11()) GTEST_SKIP() << "needs an X server";
        m_window = testing::MakeGameWindow("VelmoraWindowParts", kWidth, kHeight);
        ASSERT_TRUE(m_window);
        std::string error;
        const std::shared_ptr<CGlContext> gl = CGlContext::Create(&error);
        ASSERT_TRUE(gl) << error;
        ASSERT_EQ(CGlSwapChain::Create(gl, m_window, 0, 0, &m_chain, m_ticks.pacer), S_OK);
        // The window's X side as the swap chain made it again, drawable by OpenGL.
        SDL_VERSION(&m_x11.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(GetNativeWindow(m_window), &m_x11));
        ASSERT_EQ(m_x11.subsystem, SDL_SYSWM_X11);
        std::shared_ptr<ID3D11Texture2D> buffer;
        ASSERT_EQ(m_chain->GetBuffer(0, &buffer), S_OK);
        m_buffer = std::dynamic_pointer_cast<CGlTexture2D>(buffer);
        ASSERT_TRUE(m_buffer);
        m_other = XOpenDisplay(nullptr);
        ASSERT_NE(m_other, nullptr);
        Present(0, 0, kWidth, kHeight, kBlue);
        ShowByParts();
        ASSERT_TRUE(Shows());
    }
    void TearDown() override {
        g_refuseParts = false;
        g_partsShown = 0;
        if (m_other) XCloseDisplay(m_other);
        m_buffer.reset();
        m_chain.reset();
        if (m_window) {
            EXPECT_TRUE(DestroyWindow(m_window));
        }
    }

    // Small changes that change nothing until the window is shown by parts.
    void ShowByParts() {
        const int shown = g_partsShown;
        for (int i = 0; i < 24 && g_partsShown == shown; ++i) Present(0, 0, 4, 4, m_picture[0]);
        ASSERT_GT(g_partsShown, shown) << "the window is never shown by parts";
    }

    // The picture with that rectangle in that colour, presented as the frame's change.
    void Present(int left, int top, int width, int height, uint32_t colour) {
        for (int y = top; y < top + height; ++y) {
            for (int x = left; x < left + width; ++x) m_picture[y * kWidth + x] = colour;
        }
        m_buffer->Upload(m_picture.data(), kWidth * 4);
        RECT changed{left, top, left + width, top + height};
        const DXGI_PRESENT_PARAMETERS parameters{1, &changed};
        m_ticks.pacer.BeginFrame(false);
        ASSERT_EQ(m_chain->Present1(1, 0, &parameters), S_OK);
    }

    // Whether the window shows the picture, every pixel; a failure says where it does not.
    ::testing::AssertionResult Shows() {
        XImage* image = XGetImage(m_x11.info.x11.display, m_x11.info.x11.window, 0, 0, kWidth, kHeight, AllPlanes,
                                  ZPixmap);
        if (!image) return ::testing::AssertionFailure() << "no capture of the window";
        int wrong = 0, firstX = 0, firstY = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if ((XGetPixel(image, x, y) & 0xFFFFFF) == (m_picture[y * kWidth + x] & 0xFFFFFF)) continue;
                if (wrong++ == 0) firstX = x, firstY = y;
            }
        }
        XDestroyImage(image);
        if (wrong == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << wrong << " pixels are not the picture's, the first at (" << firstX
                                             << ", " << firstY << ")";
    }

    // Whether the window was asked to paint, once its messages are handled:
    // those of every event the X server sent it before now.
    bool Painted() {
        XSync(m_x11.info.x11.display, False);
        MSG message;
        bool paint = false;
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            paint = paint || message.message == WM_PAINT;
            DispatchMessage(&message);
        }
        return paint;
    }

    HWND m_window = nullptr;
    SDL_SysWMinfo m_x11{};
    Display* m_other = nullptr;  // another client of the X server
    testing::FakeTicks m_ticks;
    std::shared_ptr<CGlSwapChain> m_chain;
    std::shared_ptr<CGlTexture2D> m_buffer;
    std::vector<uint32_t> m_picture = std::vector<uint32_t>(kWidth * kHeight, 0);
};

// Another window covers the game's and goes: the X server leaves what it
// showed there, and the window is told to draw it again.
TEST_F(GlWindowParts, AnExposedWindowIsShownWhole) {
    const int screen = DefaultScreen(m_other);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFF00FF;
    const Window cover = XCreateWindow(m_other, RootWindow(m_other, screen), 0, 0, kWidth / 2, kHeight / 2, 0,
                                       CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel, &attributes);
    (void)Painted();  // those of its first showing
    XMapWindow(m_other, cover);
    XSync(m_other, False);
    XDestroyWindow(m_other, cover);
    XSync(m_other, False);
    ASSERT_TRUE(Painted()) << "the window was not told of the expose";
    Present(60, 44, 4, 4, kWhite);
    EXPECT_TRUE(Shows());
}

// A switch of full screen that leaves the window's size as it was (no
// window manager answers it). Another client has painted over the window
// first, a stand-in for what the switch may leave in it.
TEST_F(GlWindowParts, AWindowSwitchedToFullScreenIsShownWhole) {
    GC context = DefaultGC(m_other, DefaultScreen(m_other));
    XSetForeground(m_other, context, 0xFF00FF);
    XFillRectangle(m_other, m_x11.info.x11.window, context, 0, 0, kWidth / 2, kHeight / 2);
    XSync(m_other, False);
    const Screen* screen = DefaultScreenOfDisplay(m_other);
    ASSERT_TRUE(SetWindowPos(m_window, nullptr, 0, 0, WidthOfScreen(screen), HeightOfScreen(screen), SWP_NOZORDER));
    Present(60, 44, 4, 4, kWhite);
    EXPECT_TRUE(Shows());
}

// The window resized by the player, and the frame drawn once SDL knows its
// new size but before the window's messages are handled (as after the frame
// pacer's wait for events): GLX makes the window's back buffer again only at
// a swap, so no part of it may be shown at the new size. The frame shows
// the picture, a blue top half over a white one, scaled to the window; no
// part is refused.
TEST_F(GlWindowParts, AResizedWindowIsShownWholeAtItsNewSize) {
    Present(0, kHeight / 2, kWidth, kHeight / 2, kWhite);
    const struct {
        const char* what;
        int width, height;
    } kCases[] = {{"grown", 96, 72}, {"shrunk", 48, 36}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ShowByParts();
        XResizeWindow(m_other, m_x11.info.x11.window, c.width, c.height);
        XSync(m_other, False);
        XSync(m_x11.info.x11.display, False);
        BeginX11EventPass();  // as the layer starts every pass over the events
        SDL_PumpEvents();
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(GetNativeWindow(m_window), &width, &height);
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        const unsigned long errors = CountX11Errors();
        Present(0, 0, 4, 4, kBlue);
        EXPECT_EQ(CountX11Errors(), errors) << "a part was refused";
        XImage* image = XGetImage(m_x11.info.x11.display, m_x11.info.x11.window, 0, 0, width, height, AllPlanes,
                                  ZPixmap);
        ASSERT_TRUE(image);
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            if (std::abs(2 * y + 1 - height) <= 4) continue;  // the halves' edge, blended by the scaling
            const uint32_t half = 2 * y < height ? kBlue : kWhite;
            for (int x = 0; x < width; ++x) wrong += (XGetPixel(image, x, y) & 0xFFFFFF) != (half & 0xFFFFFF);
        }
        XDestroyImage(image);
        EXPECT_EQ(wrong, 0);
        (void)Painted();  // the resize's messages
    }
}

// A part the X server refuses is not lost: the picture is swapped whole,
// and the frames after it are swapped too until their swaps are measured
// again, not refused one by one.
TEST_F(GlWindowParts, APartTheServerRefusesIsShownByASwap) {
    g_refuseParts = true;
    const int shown = g_partsShown;
    ::testing::internal::CaptureStderr();
    Present(60, 44, 4, 4, kWhite);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(g_partsShown, shown + 1) << "no part was asked for";
    EXPECT_NE(said.find("X error BadWindow"), std::string::npos) << said;
    EXPECT_TRUE(Shows());
    Present(56, 44, 4, 4, kWhite);
    EXPECT_EQ(g_partsShown, shown + 1);
    EXPECT_TRUE(Shows());
}

}  // namespace
}  // namespace velmora::platform
