// DIB sections, memory drawing contexts and BitBlt onto a window's SDL surface.
#include "platform/gdi.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>

#include "child_process.h"
#include "platform/display.h"
#include "platform/sdl/native_window.h"
#include "platform/window_manager.h"
#include "platform/sdl/window_recorder.h"
#include "platform/sdl/window_pixels.h"
#include "temp_folder.h"

namespace velmora::platform {
namespace {

// Fills only the header fields that CreateDIBSection looks at. A negative height asks for top-down
// rows, which every accepted case here uses.
BITMAPINFO Header(int32_t width, int32_t height, uint16_t bits = 32) {
    BITMAPINFO info;
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = bits;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

using testing::WindowPixel;

TEST(Gdi, OnlyTopDown32BitSectionsExist) {
    void* bits = reinterpret_cast<void*>(1);
    // The refused cases are bottom-up, 24-bit, zero width, zero height, and 50000 × 50000 (10^10
    // bytes at 4 each). bits starts at 1, so the loop also checks that each refusal sets it to
    // null.
    const BITMAPINFO kRefused[] = {Header(4, 4), Header(4, -4, 24), Header(0, -4), Header(4, 0),
                                   Header(50000, -50000)};
    for (const BITMAPINFO& info : kRefused) {
        EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
        EXPECT_EQ(bits, nullptr);
    }
    const BITMAPINFO info = Header(3, -2);
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(bits);
    // A 3 × 2 section at 4 bytes a pixel is 24 bytes, and every one of them starts at zero.
    for (int i = 0; i < 3 * 2 * 4; ++i) EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap)) << "gone";
}

// Bitmaps without memory for their pixels fail, and say so once, then with
// the count of the rest, not once each: a frame may ask again and again.
TEST(Gdi, BitmapsWithoutMemoryAreSaidOnce) {
    // The test needs an address-space limit. Where none can be set, the test is skipped with the
    // reason.
    if (const char* why = WhyAddressSpaceCannotBeLimited()) GTEST_SKIP() << why;
    TempFolder folder;
    const std::string log = folder.Path() + "/stderr.log";
    // A fresh child keeps the stderr redirection and the limit away from the test process. Each
    // failing step returns its own code from 2 to 6, and success shows as "exit 0".
    const std::string end = RunInFreshChild([&] {
        if (!std::freopen(log.c_str(), "w", stderr)) return 2;
        rlimit before{};
        // The limit is 16 << 20 = 16 MiB, far below the 4096 × 4096 × 4 = 64 MiB one bitmap needs.
        if (getrlimit(RLIMIT_AS, &before) != 0 || !LimitAddressSpaceGrowth(16u << 20)) return 3;
        const BITMAPINFO info = Header(4096, -4096);  // 64 MiB of pixels
        for (int frame = 0; frame < 20; ++frame) {
            void* bits = reinterpret_cast<void*>(1);
            if (CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0) || bits) return 4;
        }
        std::fflush(stderr);
        // The old limit is restored before the log is read back, so reading it has room to
        // allocate.
        if (setrlimit(RLIMIT_AS, &before) != 0) return 5;
        const std::string said = folder.Read("stderr.log");
        size_t lines = 0;
        // Moving on one byte past each hit counts every occurrence of the message. Twenty refusals
        // must leave exactly one.
        for (size_t at = 0; (at = said.find("gdi: no memory for a 4096x4096 bitmap", at)) != std::string::npos; ++at)
            ++lines;
        return lines == 1 ? 0 : 6;
    });
    EXPECT_EQ(end, "exit 0");
}

// SelectObject returns the bitmap it replaces: null at first, then first. A selected bitmap cannot
// be deleted until another replaces it or its context is deleted, and a second DeleteDC fails.
TEST(Gdi, ABitmapStaysWhileSelected) {
    const BITMAPINFO info = Header(2, -2);
    void* bits = nullptr;
    HBITMAP first = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HBITMAP second = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(dc, first), nullptr);
    EXPECT_FALSE(DeleteObject(first)) << "selected";
    EXPECT_EQ(SelectObject(dc, second), first);
    EXPECT_TRUE(DeleteObject(first));
    EXPECT_EQ(SelectObject(nullptr, second), nullptr);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(second)) << "its context is gone";
}

TEST(Gdi, BitBltCopiesTheOverlapOntoTheWindow) {
    HWND window = testing::MakeWindow(100, 50, 64, 48);
    HDC windowDc = GetDC(window);
    const BITMAPINFO info = Header(8, -8);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(windowDc);
    SelectObject(memory, bitmap);
    auto* pixels = static_cast<uint32_t*>(bits);
    // Red holds the column and green holds the row, so the pixel at (x, y) is x << 16 | y << 8.
    // For example (7, 7) gives 0x070700.
    for (int i = 0; i < 64; ++i) pixels[i] = 0xFF000000u | (i % 8) << 16 | (i / 8) << 8;  // red x, green y

    EXPECT_TRUE(BitBlt(windowDc, 0, 0, 64, 48, memory, 0, 0, SRCCOPY)) << "only the bitmap's 8 x 8 goes";
    EXPECT_EQ(WindowPixel(window, 7, 7), 0x070700u);
    // Window (62, 43) lines up with source (0, 0) and reads 0x000000. Window (63, 47) lines up
    // with source (1, 4) and reads 0x010400. Source pixels left of or above the bitmap are not
    // copied, and the window's right and bottom edges clip the rest.
    EXPECT_TRUE(BitBlt(windowDc, 60, 40, 8, 8, memory, -2, -3, SRCCOPY));  // off the bitmap's corner and the window's
    EXPECT_EQ(WindowPixel(window, 62, 43), 0x000000u);
    EXPECT_EQ(WindowPixel(window, 63, 47), 0x010400u);
    // Source (8, 8) lies just past the 8 × 8 bitmap. The overlap is empty, yet the call still
    // reports success.
    EXPECT_TRUE(BitBlt(windowDc, 0, 0, 4, 4, memory, 8, 8, SRCCOPY)) << "nothing to copy";

    // Any raster operation other than SRCCOPY is refused. So is copying from the window into a
    // bitmap, or from a null source.
    EXPECT_FALSE(BitBlt(windowDc, 0, 0, 8, 8, memory, 0, 0, 0x00EE0086u)) << "only SRCCOPY";
    EXPECT_FALSE(BitBlt(memory, 0, 0, 8, 8, windowDc, 0, 0, SRCCOPY)) << "window to bitmap";
    EXPECT_FALSE(BitBlt(windowDc, 0, 0, 8, 8, nullptr, 0, 0, SRCCOPY));
    // The context goes first because a selected bitmap cannot be deleted.
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(window, windowDc);
    DestroyWindow(window);
}

}  // namespace
}  // namespace velmora::platform
