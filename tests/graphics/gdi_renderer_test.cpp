// The software renderer on a real (offscreen) window: its back buffer, a whole
// frame drawn through the layer tree and read back from the window, capture,
// render targets, and Initialize's failures.
#include "graphics/gdi_renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "display/layer.h"
#include "display/layer_set.h"
#include "platform/sdl/native_window.h"
#include "platform/window_manager.h"
#include "platform/window_placement.h"

namespace velmora {
namespace {

using namespace platform;

platform::LRESULT PlainProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

HWND MakeWindow(int width, int height) {
    WNDCLASS windowClass;
    windowClass.lpfnWndProc = PlainProc;
    windowClass.lpszClassName = "VelmoraGdiTest";
    RegisterClass(&windowClass);  // 0 after the first time
    return CreateWindowEx(0, "VelmoraGdiTest", "gdi", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width, height, nullptr,
                          nullptr);
}

// The pixel (x, y) of the window as SDL holds it, as 0x00RRGGBB.
uint32_t WindowPixel(HWND window, int x, int y) {
    SDL_Surface* surface = SDL_GetWindowSurface(GetNativeWindow(window));
    if (!surface) return 0xDEADBEEFu;
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
    uint32_t pixel = 0;
    std::memcpy(&pixel, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    uint8_t r, g, b;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return static_cast<uint32_t>(r) << 16 | g << 8 | b;
}

std::shared_ptr<CSurface> Filled(int width, int height, int format, uint32_t value) {
    auto surface = std::make_shared<CSurface>();
    if (surface->Create(width, height, format, 0)) std::abort();
    surface->Fill(value);
    return surface;
}

std::shared_ptr<CLayerSet> ImageOf(const std::shared_ptr<CGdiRenderer>& renderer,
                                   const std::shared_ptr<ISurface>& surface, float x, float y) {
    auto layer = renderer->CreateLayer();
    layer->SetSurface(surface);
    layer->SetX(x), layer->SetY(y);
    return std::make_shared<CLayerSet>(renderer, layer);
}

TEST(CGdiRenderer, DrawsAWholeFrameOntoTheWindow) {
    HWND window = MakeWindow(320, 240);
    ASSERT_NE(window, nullptr);
    auto renderer = std::make_shared<CGdiRenderer>();
    ASSERT_FALSE(renderer->Initialize(window));
    EXPECT_EQ(renderer->GetWidth(), 320);
    EXPECT_EQ(renderer->GetHeight(), 240);
    EXPECT_EQ(renderer->GetFormat(), kFormatOpaque);
    EXPECT_NE(renderer->GetBitmap(), nullptr);
    EXPECT_EQ(renderer->GetRenderTarget(), static_cast<ISurface*>(renderer.get()));

    auto root = std::make_shared<CLayerSet>(renderer);
    root->SetChild("0", ImageOf(renderer, Filled(320, 240, kFormatOpaque, 0xFF204060u), 0, 0));
    root->SetChild("1", ImageOf(renderer, Filled(100, 50, kFormatAlpha, 0x80FF0000u), 10, 20));  // half red
    auto screen = ImageOf(renderer, Filled(40, 40, kFormatOpaque, 0xFF808080u), 200, 100);
    screen->SetLayerMode(kLayerScreen);
    root->SetChild("2", screen);
    root->Flip();
    ASSERT_FALSE(renderer->BeginScene());
    renderer->Clear();
    root->Update(CMatrix2D(), 1.0f);
    root->Render(CMatrix2D(), 1.0f);
    renderer->Present();

    // Half red over 0x204060: d + [(s − d)·128] per byte.
    const uint32_t red = (0x20 + ((0xFF - 0x20) * 128 >> 8)) << 16 | (0x40 - ((0x40 * 128 + 255) >> 8)) << 8 |
                         (0x60 - ((0x60 * 128 + 255) >> 8));
    // Screen of 0x80 over the background: min255(s + d − s·d/256) per byte.
    const auto screened = [](int d) { return 0x80 + d - 0x80 * d / 256; };
    const uint32_t grey = screened(0x20) << 16 | screened(0x40) << 8 | screened(0x60);
    const struct { int x, y; uint32_t expected; } kPixels[] = {
        {0, 0, 0x204060}, {319, 239, 0x204060}, {10, 20, red}, {109, 69, red}, {110, 69, 0x204060},
        {200, 100, grey}, {239, 139, grey}, {240, 139, 0x204060}};
    for (const auto& p : kPixels) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        EXPECT_EQ(renderer->GetPixel(IntPoint(p.x, p.y)) & 0xFFFFFFu, p.expected) << "back buffer";
        EXPECT_EQ(WindowPixel(window, p.x, p.y), p.expected) << "window";
    }

    // A capture is the back buffer at its own size, whatever the surface was.
    auto capture = Filled(3, 3, kFormatAlpha, 0);
    renderer->CaptureBackBuffer(capture);
    EXPECT_EQ(capture->GetWidth(), 320);
    EXPECT_EQ(capture->GetFormat(), kFormatOpaque);
    EXPECT_EQ(capture->GetPixel(IntPoint(10, 20)) & 0xFFFFFFu, red);

    // Only the part inside both rectangles is shown.
    renderer->Fill(0xFFFFFFFFu);
    EXPECT_TRUE(renderer->PresentRect(IntRect(0, 0, 10, 10), IntRect(20, 20, 10, 10)));
    EXPECT_FALSE(renderer->PresentRect(IntRect(0, 0, 10, 10), IntRect(5, 5, 100, 100)));
    EXPECT_EQ(WindowPixel(window, 5, 5), 0xFFFFFFu);
    EXPECT_EQ(WindowPixel(window, 4, 5), 0x204060u);
    EXPECT_EQ(WindowPixel(window, 10, 10), 0x204060u);
    DestroyWindow(window);
}

// A GPU renderer that failed after making the window drawable by OpenGL
// leaves such a window to the software renderer, which must still show frames.
TEST(CGdiRenderer, ShowsFramesOnAWindowMadeForOpenGl) {
    HWND window = MakeWindow(32, 32);
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(EnableOpenGl(window));
    auto renderer = std::make_shared<CGdiRenderer>();
    ASSERT_FALSE(renderer->Initialize(window));
    renderer->Fill(0xFF123456u);
    renderer->Present();
    EXPECT_EQ(WindowPixel(window, 3, 3), 0x123456u);
    DestroyWindow(window);
}

TEST(CGdiRenderer, RenderTargetsAndWhatItMakes) {
    auto renderer = std::make_shared<CGdiRenderer>();
    CSurface offScreen;
    renderer->SetRenderTarget(&offScreen);
    EXPECT_EQ(renderer->GetRenderTarget(), &offScreen);
    renderer->SetRenderTarget(nullptr);
    EXPECT_EQ(renderer->GetRenderTarget(), static_cast<ISurface*>(renderer.get()));
    EXPECT_EQ(renderer->CreateSurface()->GetFormat(), kFormatAlpha);
    auto layer = renderer->CreateLayer();
    ASSERT_NE(std::dynamic_pointer_cast<CLayer>(layer), nullptr);
    EXPECT_EQ(renderer->CompileShader("x", "not hlsl"), "");
    renderer->SetRenderState(1);
    EXPECT_EQ(renderer->GetRenderState(), 1);
}

// The window layer keeps a minimised window's client size, so no restore is needed here.
TEST(CGdiRenderer, AMinimisedWindowGetsItsNormalSize) {
    HWND window = MakeWindow(160, 120);
    ShowWindow(window, SW_MINIMIZE);
    auto renderer = std::make_shared<CGdiRenderer>();
    ASSERT_FALSE(renderer->Initialize(window));
    EXPECT_EQ(renderer->GetWidth(), 160);
    ASSERT_FALSE(renderer->Initialize(window)) << "again: the old back buffer goes first";
    EXPECT_EQ(renderer->GetHeight(), 120);
    DestroyWindow(window);
}

// No back buffer, no success: the stage must not lay out a 0 x 0 screen.
TEST(CGdiRenderer, InitializeFailsWithoutABackBuffer) {
    HWND parent = MakeWindow(64, 48);
    HWND empty = CreateWindowEx(0, "VelmoraGdiTest", "", WS_CHILD, 0, 0, 0, 0, parent, nullptr);
    HWND huge = CreateWindowEx(0, "VelmoraGdiTest", "", WS_CHILD, 0, 0, 40000, 40000, parent, nullptr);
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(huge, nullptr);
    auto renderer = std::make_shared<CGdiRenderer>();
    ASSERT_FALSE(renderer->Initialize(parent));
    const struct { HWND window; const char* why; } kCases[] = {
        {nullptr, "not a window"}, {empty, "empty client area"}, {huge, "more than a bitmap may hold"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(renderer->Initialize(c.window));
        EXPECT_EQ(renderer->GetWidth(), 0);
        EXPECT_EQ(renderer->GetRow(0), nullptr);
        EXPECT_EQ(renderer->PresentAll(), 0);  // nothing to show, and no harm
        renderer->Clear();
    }
    DestroyWindow(parent);
}

}  // namespace
}  // namespace velmora
