// Decodes arbitrary bytes as JPEG, alone or with a mask, and saves what
// decoded. The first byte chooses: 0 the image alone; 1 a 16-bit
// little-endian mask length, the mask, then the image.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/jpg.h"
#include "graphics/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    if (size < 1 || size > (1u << 24)) return 0;
    static CJpg jpg;  // one decoder, so that its mask buffer is reused as in a movie
    const uint8_t* image = data + 1;
    size_t imageSize = size - 1;
    const uint8_t* mask = nullptr;
    uint32_t maskSize = 0;
    if (data[0] & 1) {
        if (size < 3) return 0;
        maskSize = data[1] | data[2] << 8;
        if (maskSize > size - 3) return 0;
        mask = data + 3;
        image = mask + maskSize;
        imageSize = size - 3 - maskSize;
    }
    auto surface = MakeSurface();
    if (jpg.LoadFromMemory(surface, image, static_cast<uint32_t>(imageSize), mask, maskSize)) return 0;
    std::vector<uint8_t> output(64 * 1024);
    (void)jpg.Save(*surface, output.data(), static_cast<int>(output.size()), data[0] >> 1);
    return 0;
}
