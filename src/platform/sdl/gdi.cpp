// DIB sections in main memory and BitBlt onto a window's SDL surface.
#include "platform/gdi.h"

#include <SDL.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <new>

#include "platform/frame_pacer.h"
#include "platform/repeated_lines.h"
#include "platform/sdl/window_state.h"

namespace velmora::platform {

struct HBITMAP__ {
    std::unique_ptr<uint8_t[]> bits;  // top row first, width × 4 bytes a row
    int32_t width = 0;
    int32_t height = 0;
    HDC selectedInto = nullptr;
};

namespace {

struct MemoryDc {
    HBITMAP bitmap = nullptr;  // selected
};

// The handle tables live until the process ends: renderers held by other
// statics (the glyph atlases) may give their bitmaps back during static
// destruction, after a function-local table would already be gone.
std::map<HBITMAP, std::unique_ptr<HBITMAP__>>& Bitmaps() {
    static auto* bitmaps = new std::map<HBITMAP, std::unique_ptr<HBITMAP__>>;
    return *bitmaps;
}

std::map<HDC, std::unique_ptr<MemoryDc>>& MemoryDcs() {
    static auto* dcs = new std::map<HDC, std::unique_ptr<MemoryDc>>;
    return *dcs;
}

HBITMAP__* FindBitmap(HGDIOBJ object) {
    auto it = Bitmaps().find(static_cast<HBITMAP>(object));
    return it == Bitmaps().end() ? nullptr : it->second.get();
}

MemoryDc* FindMemoryDc(HDC dc) {
    auto it = MemoryDcs().find(dc);
    return it == MemoryDcs().end() ? nullptr : it->second.get();
}

// The SDL window behind a window's drawing context; null for anything else.
SDL_Window* NativeWindowOfDc(HDC dc) {
    if (!dc || FindMemoryDc(dc)) return nullptr;
    const WindowState* state = FindWindowState(reinterpret_cast<HWND>(dc));
    return state ? state->native : nullptr;
}

}  // namespace

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, uint32_t usage, void** bits, void* section,
                         uint32_t offset) {
    if (bits) *bits = nullptr;
    if (!info || !bits || section || usage != DIB_RGB_COLORS) return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize != sizeof(BITMAPINFOHEADER) || header.biBitCount != 32 || header.biCompression != BI_RGB ||
        header.biWidth <= 0 || header.biHeight >= 0 || header.biHeight == std::numeric_limits<int32_t>::min()) {
        return nullptr;
    }
    const int64_t width = header.biWidth, height = -int64_t{header.biHeight};
    if (width * height * 4 > std::numeric_limits<int32_t>::max()) return nullptr;  // pitches and sizes stay int
    auto bitmap = std::make_unique<HBITMAP__>();
    bitmap->bits.reset(new (std::nothrow) uint8_t[static_cast<size_t>(width * height * 4)]());
    if (!bitmap->bits) {
        WriteRepeatedLine("gdi bitmap", "gdi: no memory for a " + std::to_string(width) + "x" +
                                            std::to_string(height) + " bitmap");  // a frame may ask again
        return nullptr;
    }
    bitmap->width = static_cast<int32_t>(width);
    bitmap->height = static_cast<int32_t>(height);
    *bits = bitmap->bits.get();
    HBITMAP handle = bitmap.get();
    Bitmaps()[handle] = std::move(bitmap);
    return handle;
}

HDC CreateCompatibleDC(HDC dc) {
    auto memory = std::make_unique<MemoryDc>();
    HDC handle = reinterpret_cast<HDC>(memory.get());
    MemoryDcs()[handle] = std::move(memory);
    return handle;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    MemoryDc* memory = FindMemoryDc(dc);
    HBITMAP__* bitmap = FindBitmap(object);
    if (!memory || !bitmap || (bitmap->selectedInto && bitmap->selectedInto != dc)) return nullptr;
    HBITMAP previous = memory->bitmap;
    if (previous) previous->selectedInto = nullptr;
    memory->bitmap = bitmap;
    bitmap->selectedInto = dc;
    return previous;
}

bool DeleteDC(HDC dc) {
    MemoryDc* memory = FindMemoryDc(dc);
    if (!memory) return false;
    if (memory->bitmap) memory->bitmap->selectedInto = nullptr;
    MemoryDcs().erase(dc);
    return true;
}

// A bitmap still selected into a context stays: the context would draw from freed bits.
bool DeleteObject(HGDIOBJ object) {
    HBITMAP__* bitmap = FindBitmap(object);
    if (!bitmap || bitmap->selectedInto) return false;
    Bitmaps().erase(bitmap);
    return true;
}

bool BitBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t sourceX,
            int32_t sourceY, uint32_t rop) {
    const MemoryDc* memory = FindMemoryDc(source);
    SDL_Window* window = NativeWindowOfDc(dest);
    if (rop != SRCCOPY || !memory || !memory->bitmap || !window) return false;
    const HBITMAP__& bitmap = *memory->bitmap;
    // Leave out what lies outside the bitmap; SDL leaves out what lies outside the window.
    int64_t left = sourceX, top = sourceY, right = int64_t{sourceX} + width, bottom = int64_t{sourceY} + height;
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, bitmap.width);
    bottom = std::min<int64_t>(bottom, bitmap.height);
    if (right <= left || bottom <= top) return true;  // nothing to copy is no failure
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return false;
    const int pitch = bitmap.width * 4;
    SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(bitmap.bits.get() + top * pitch + left * 4,
                                                           static_cast<int>(right - left),
                                                           static_cast<int>(bottom - top), 32, pitch,
                                                           SDL_PIXELFORMAT_RGB888);  // bytes B, G, R, X
    if (!view) return false;
    SDL_SetSurfaceBlendMode(view, SDL_BLENDMODE_NONE);
    SDL_Rect target{static_cast<int>(x + (left - sourceX)), static_cast<int>(y + (top - sourceY)), view->w, view->h};
    const bool copied = SDL_BlitSurface(view, nullptr, surface, &target) == 0;
    SDL_FreeSurface(view);
    if (!copied) return false;
    if (target.w > 0 && target.h > 0) SDL_UpdateWindowSurfaceRects(window, &target, 1);
    return true;
}

HRESULT DwmFlush() {
    GetFramePacer().WaitForPresent();
    return S_OK;
}

}  // namespace velmora::platform
