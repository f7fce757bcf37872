// Pixel buffers: the interface every part of the engine uses for pixels.
// Header-only, so that the display objects hold surfaces without linking the
// graphics library, which keeps them in main memory (graphics/surface.h) or
// on the GPU.
#pragma once
#include <cstdint>

#include "resources/geometry.h"

namespace velmora {

// Pixel formats. 32-bit pixels are bytes B, G, R, X/A in memory (0xAARRGGBB as
// a little-endian uint32), alpha straight, not premultiplied.
enum : int32_t { kFormat8Bit = 0, kFormatOpaque = 1, kFormatAlpha = 2 };
// Flags given to Create and kept.
enum : int32_t { kSurfaceRenderTarget = 1, kSurfaceUnorderedRgba = 2 };

class ISurface {
public:
    virtual ~ISurface() = default;
    // Replaces the pixels. New pixels are 0 (transparent black), so that a
    // surface shown before it is written shows nothing rather than what its
    // memory held before (a GPU render target shows its texture instead,
    // which only drawing and Clear write); made again at its size, a surface
    // keeps its pixels.
    // True on failure (invalid format, or a size beyond
    // platform/picture_size.h), which leaves no pixels.
    [[nodiscard]] virtual bool Create(int width, int height, int format, int flags) = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetFormat() const = 0;
    virtual int GetFlags() const = 0;
    virtual int GetTextureWidth() const { return GetWidth(); }   // allocated size: the image size here
    virtual int GetTextureHeight() const { return GetHeight(); }
    virtual int GetBytesPerPixel() const = 0;
    virtual int GetPitch() const = 0;                   // bytes per row
    virtual int GetByteSize() const = 0;                // what the surface cache counts
    virtual void MarkDirty() = 0;                       // call before writing through GetRow
    virtual uint8_t* GetRow(int y) = 0;                 // null without pixels; 0 <= y < height
    virtual uint32_t GetPixel(const IntPoint& point) = 0;  // 0xFFFFFFFF without pixels
    virtual void Fill(uint32_t value) = 0;              // format 0 takes the low byte
    virtual void Clear() = 0;                           // every byte 0
    virtual void ExtendEdges() = 0;
};

}  // namespace velmora
