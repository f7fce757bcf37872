// JPEG through libjpeg: decoding a file or bytes in memory into a surface,
// optionally with a second, greyscale JPEG as the alpha channel, and
// encoding a surface into a caller's buffer.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/image_loader.h"

namespace velmora {

class CJpg : public IImageLoader {
public:
    // greyAsColour: greyscale images come out as colour too, as a movie's
    // frames, which are only ever drawn, need.
    explicit CJpg(bool greyAsColour = false);
    ~CJpg() override;

    void GetExtensions(std::vector<std::string>& extensions) override;  // "jpg", "jpeg", "JPG", "JPEG"
    // The whole file through LoadFromMemory, without a mask.
    [[nodiscard]] bool Load(const std::shared_ptr<ISurface>& surface, const std::shared_ptr<CFile>& file) override;
    // Colour images give format 1 (alpha 255), or format 2 with a mask whose
    // grey values become the alpha; greyscale images without a mask give
    // format 0, or as colour (greyAsColour) format 1, and with a mask format
    // 2 when greyAsColour is set. The mask must be a greyscale image of the
    // same size. True on failure: no JPEG, a decoding error, CMYK, a grey
    // image with a mask without greyAsColour, or a mask that does not fit.
    [[nodiscard]] virtual bool LoadFromMemory(const std::shared_ptr<ISurface>& surface, const uint8_t* image,
                                              uint32_t imageSize, const uint8_t* mask, uint32_t maskSize);
    // Encodes the surface as a colour JPEG of quality 1-100 (clamped) into
    // buffer; the number of bytes written, or 0 on failure, which includes an
    // image that does not fit in size bytes.
    virtual uint32_t Save(ISurface& surface, uint8_t* buffer, int size, int quality);

private:
    bool m_greyAsColour;
    std::unique_ptr<uint8_t[]> m_maskBuffer;  // decoded mask pixels; grows, never shrinks
    uint32_t m_maskCapacity = 0;              // bytes at m_maskBuffer
};

}  // namespace velmora
