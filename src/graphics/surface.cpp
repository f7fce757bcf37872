// The surface in main memory.
#include "graphics/surface.h"

#include <cassert>
#include <cstring>
#include <limits>
#include <new>

namespace velmora {
namespace {

bool IsValidFormat(int format) { return format == kFormat8Bit || format == kFormatOpaque || format == kFormatAlpha; }

int BytesPerPixelOf(int format) { return format == kFormat8Bit ? 1 : 4; }

}  // namespace

CSurface::CSurface() = default;
CSurface::~CSurface() = default;

bool CSurface::Create(int width, int height, int format, int flags) {
    m_pixels.reset();
    m_format = format;
    m_flags = flags;
    // Sizes are checked in 64 bits: pitch and byte size are reported as int, and
    // a crafted image header must not make us allocate a little and write a lot.
    const int64_t bytes = int64_t{width} * height * BytesPerPixelOf(format);
    if (width < 0 || height < 0 || bytes > std::numeric_limits<int>::max()) {
        m_width = m_height = 0;
        return true;
    }
    m_width = width;
    m_height = height;
    if (!IsValidFormat(format)) return true;
    m_pixels.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
    if (!m_pixels) {
        m_width = m_height = 0;
        return true;
    }
    return false;
}

int CSurface::GetBytesPerPixel() const { return BytesPerPixelOf(m_format); }
int CSurface::GetPitch() const { return GetBytesPerPixel() * m_width; }
int CSurface::GetByteSize() const { return GetPitch() * m_height; }

uint8_t* CSurface::GetRow(int y) {
    if (!m_pixels || !IsValidFormat(m_format)) return nullptr;
    assert(y >= 0 && y < m_height);
    return m_pixels.get() + static_cast<size_t>(y) * GetPitch();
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
    if (m_pixels) std::memset(m_pixels.get(), 0, static_cast<size_t>(GetByteSize()));
}

// The texture is always exactly the image size in this engine, so there is no
// edge beyond the image to extend.
void CSurface::ExtendEdges() {}

std::shared_ptr<ISurface> MakeSurface() { return std::make_shared<CSurface>(); }

}  // namespace velmora
