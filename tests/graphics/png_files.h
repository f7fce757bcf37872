// Small images made by the test itself and saved as PNG files, for tests that
// load images by name (layer editing, the slider).
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/png.h"
#include "graphics/surface.h"
#include "temp_folder.h"

namespace velmora {

// A width x height surface of format whose pixel (x, y) is pixel(x, y) as 0xAARRGGBB.
template <typename PixelFunction>
std::shared_ptr<ISurface> MakeImage(int width, int height, int format, PixelFunction pixel) {
    std::shared_ptr<ISurface> surface = MakeSurface();
    if (surface->Create(width, height, format, 0)) return nullptr;
    const int bytes = surface->GetBytesPerPixel();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t value = pixel(x, y);
            std::memcpy(surface->GetRow(y) + x * bytes, &value, static_cast<size_t>(bytes));  // little-endian B, G, R, A
        }
    }
    return surface;
}

// Saves image as folder/name and returns the file's full path.
inline std::string WritePng(const TempFolder& folder, const std::string& name, ISurface& image) {
    CPng::SBuffer output;
    output.data = std::make_unique<uint8_t[]>(256);
    output.capacity = 256;
    CPng png;
    EXPECT_FALSE(png.Save(image, output, 1));
    return folder.Write(name, std::string(reinterpret_cast<const char*>(output.data.get()), output.size));
}

// The bytes of every row, B, G, R, A (or one byte) per pixel.
inline std::vector<uint8_t> PixelBytes(ISurface& surface) {
    std::vector<uint8_t> bytes;
    const size_t rowBytes = static_cast<size_t>(surface.GetWidth() * surface.GetBytesPerPixel());
    for (int y = 0; y < surface.GetHeight(); ++y) {
        const uint8_t* row = surface.GetRow(y);
        bytes.insert(bytes.end(), row, row + rowBytes);
    }
    return bytes;
}

}  // namespace velmora
