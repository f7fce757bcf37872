// The surface in main memory.
#include "graphics/surface.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "graphics/image_loader.h"
#include "platform/picture_size.h"
#include "platform/process_memory.h"

namespace velmora {
namespace {

bool IsValidFormat(int format) { return format == kFormat8Bit || format == kFormatOpaque || format == kFormatAlpha; }

int BytesPerPixelOf(int format) { return format == kFormat8Bit ? 1 : 4; }

}  // namespace

CSurface::CSurface() = default;
CSurface::~CSurface() = default;

bool CSurface::Create(int width, int height, int format, int flags) {
    // A surface made again at its size (a capture at every frame) keeps its
    // pixels, which its maker writes again.
    if (m_buffer && m_pixels == m_buffer.get() && width == m_width && height == m_height && format == m_format &&
        IsValidFormat(format)) {
        m_flags = flags;
        return false;
    }
    m_buffer.reset();
    m_pixels = nullptr;
    m_format = format;
    m_flags = flags;
    // The size is checked before any arithmetic on it: a crafted image header
    // or a script's -2147483648 must neither make us allocate a little and
    // write a lot nor take gigabytes, nor overflow the product.
    if (!platform::IsPictureSizeAllowed(width, height)) {
        m_width = m_height = 0;
        return true;
    }
    m_width = width;
    m_height = height;
    if (!IsValidFormat(format)) return true;
    const size_t bytes = size_t(width) * size_t(height) * size_t(BytesPerPixelOf(format));
    m_buffer.reset(new (std::nothrow) uint8_t[bytes]);
    m_pixels = m_buffer.get();
    if (!m_pixels) {
        m_width = m_height = 0;
        NoteImageMemoryShortage();  // a picture being loaded fails for want of memory, not of its file
        return true;
    }
    // Zeroed: memory reused from a picture freed before must never show through.
    platform::ZeroNewBlock(m_pixels, bytes);
    return false;
}

int CSurface::GetBytesPerPixel() const { return BytesPerPixelOf(m_format); }
int CSurface::GetPitch() const { return GetBytesPerPixel() * m_width; }
int CSurface::GetByteSize() const { return GetPitch() * m_height; }

uint8_t* CSurface::GetRow(int y) {
    if (!m_pixels || !IsValidFormat(m_format)) return nullptr;
    assert(y >= 0 && y < m_height);
    return m_pixels + static_cast<size_t>(y) * GetPitch();
}

uint32_t CSurface::GetPixel(const IntPoint& point) {
    const uint8_t* row = GetRow(point.GetY());
    if (!row) return 0xFFFFFFFFu;
    assert(point.GetX() >= 0 && point.GetX() < m_width);
    uint32_t value = 0;
    std::memcpy(&value, row + static_cast<size_t>(point.GetX()) * GetBytesPerPixel(), GetBytesPerPixel());
    return value;
}

void CSurface::Fill(uint32_t value) {
    if (!m_pixels) return;
    MarkDirty();  // a GPU surface uploads its pixels again
    for (int y = 0; y < m_height; ++y) {
        uint8_t* row = GetRow(y);
        if (m_format == kFormat8Bit) {
            std::memset(row, static_cast<uint8_t>(value), m_width);
            continue;
        }
        for (int x = 0; x < m_width; ++x) std::memcpy(row + x * 4, &value, 4);
    }
}

void CSurface::Clear() {
    MarkDirty();
    if (m_pixels) std::memset(m_pixels, 0, static_cast<size_t>(GetByteSize()));
}

void CSurface::FillTiled(ISurface& source) {
    MarkDirty();
    source.MarkDirty();
    const int rowBytes = GetPitch(), tileBytes = source.GetPitch();
    if (!m_pixels || source.GetHeight() <= 0 || tileBytes <= 0 || source.GetBytesPerPixel() != GetBytesPerPixel() ||
        !source.GetRow(0)) {
        return;
    }
    for (int y = 0, r = 0; y < m_height; ++y, r = (r + 1) % source.GetHeight()) {
        uint8_t* row = GetRow(y);
        const uint8_t* tile = source.GetRow(r);
        for (int x = 0; x < rowBytes; x += tileBytes) std::memcpy(row + x, tile, std::min(tileBytes, rowBytes - x));
    }
}

void CSurface::AttachPixels(uint8_t* pixels, int width, int height, int format) {
    m_buffer.reset();
    m_pixels = pixels;
    m_width = pixels ? width : 0;
    m_height = pixels ? height : 0;
    m_format = format;
}

// The texture is always exactly the image size in this engine, so there is no
// edge beyond the image to extend.
void CSurface::ExtendEdges() {}

std::shared_ptr<ISurface> MakeSurface() { return std::make_shared<CSurface>(); }

}  // namespace velmora
