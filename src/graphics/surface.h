// Pixel buffers: the interface every part of the engine uses for pixels, and
// the plain implementation that keeps them in main memory.
// ISurface is header-only so that the display objects can hold surfaces
// without linking the graphics library.
#pragma once
#include <cstdint>
#include <memory>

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
    // Replaces the pixels; they are left uninitialised. True on failure (invalid
    // format, or a size beyond platform/picture_size.h), which leaves no pixels.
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

class CSurface : public ISurface {
public:
    CSurface();
    ~CSurface() override;

    [[nodiscard]] bool Create(int width, int height, int format, int flags) override;
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    int GetFormat() const override { return m_format; }
    int GetFlags() const override { return m_flags; }
    int GetBytesPerPixel() const override;
    int GetPitch() const override;
    int GetByteSize() const override;
    void MarkDirty() override {}
    uint8_t* GetRow(int y) override;
    uint32_t GetPixel(const IntPoint& point) override;
    void Fill(uint32_t value) override;
    void Clear() override;
    void ExtendEdges() override;

    // Fills every row with copies of the source's rows placed end to end from
    // the top-left corner; the source rows repeat downwards. Nothing unless
    // both have pixels of the same size.
    void FillTiled(ISurface& source);

protected:
    // Shows pixels that another owner keeps and frees (a bitmap's bits), rows
    // top first and exactly the pitch long; null leaves the surface without
    // pixels. Create drops them without freeing.
    void AttachPixels(uint8_t* pixels, int width, int height, int format);

private:
    std::unique_ptr<uint8_t[]> m_buffer;  // the pixels when this surface owns them
    uint8_t* m_pixels = nullptr;          // rows top first, each exactly the pitch long
    int m_width = 0;
    int m_height = 0;
    int m_format = kFormatAlpha;
    int m_flags = 0;
};

// A new empty surface in main memory.
std::shared_ptr<ISurface> MakeSurface();

}  // namespace velmora
