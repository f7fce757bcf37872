// GDI bitmaps and drawing contexts, as far as the software renderer uses
// them: a top-down 32-bit DIB section whose bits live in main memory, a memory
// drawing context to select it into, and BitBlt of it onto a window, which
// lands in the window's SDL surface. BOOL results are true on success; handles
// are null on failure. Call them on the thread that owns the windows.
#pragma once
#include <cstdint>

#include "platform/hresult.h"
#include "platform/window_types.h"

namespace velmora::platform {

struct HBITMAP__;
using HBITMAP = HBITMAP__*;  // a bitmap; its bits are freed by DeleteObject
using HGDIOBJ = void*;       // what SelectObject takes: a bitmap here

struct BITMAPINFOHEADER {
    uint32_t biSize = 0;         // 40
    int32_t biWidth = 0;
    int32_t biHeight = 0;        // negative: the top row comes first
    uint16_t biPlanes = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the header's size is part of the format");

struct RGBQUAD {
    uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};

// The header and room for a whole colour table (unused by 32-bit bitmaps).
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};

enum : uint32_t { BI_RGB = 0 };
enum : uint32_t { DIB_RGB_COLORS = 0 };
constexpr uint32_t SRCCOPY = 0x00CC0020;

// A DIB section of the header's size. Only top-down (negative height) 32-bit
// BI_RGB bitmaps exist here: rows of width × 4 bytes B, G, R, X with no gap.
// *bits receives the first byte of the top row. Null for any other header,
// an empty or too large size, or when the memory cannot be had; file-mapped
// sections (section not null) do not exist here.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, uint32_t usage, void** bits, void* section,
                         uint32_t offset);
// A memory drawing context with no bitmap selected. The argument is not used.
HDC CreateCompatibleDC(HDC dc);
// Selects a bitmap into a memory drawing context; the bitmap selected before,
// or null (also when dc is not a memory context or object not a bitmap).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
bool DeleteDC(HDC dc);            // a memory drawing context
bool DeleteObject(HGDIOBJ object);  // a bitmap; its bits go with it
// Copies width × height pixels from (sourceX, sourceY) of the bitmap selected
// into the memory context source to (x, y) of the window whose drawing
// context is dest (GetDC of a top-level window). Parts outside the bitmap or
// the window are left out. Only SRCCOPY exists. False when either context is
// not of that kind, the window has no surface or SDL refuses the copy.
bool BitBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t sourceX,
            int32_t sourceY, uint32_t rop);

// Waits for the compositor's next vertical blank before a present. No
// display here gives one to a memory framebuffer, so it is the next 60 Hz
// tick of the monotonic clock (the process's frame pacer), and the present is
// counted, so that the message loop knows the frame showed something.
HRESULT DwmFlush();

}  // namespace velmora::platform
