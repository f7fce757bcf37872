// The plain surface that keeps its pixels in main memory.
#pragma once
#include <cstdint>
#include <memory>

#include "display/surface.h"

namespace velmora {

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
