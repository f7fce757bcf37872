// The largest picture the engine holds: what one surface may be, and so what
// every image and movie reader accepts (each refuses a larger picture at its
// header, before memory is taken). A side is at most a Direct3D 11 texture's
// side; the pixels at most 2^25 (8192 x 4096, 128 MiB at 32 bits), far above
// what games show, so that a damaged or hostile header cannot make a surface,
// its texture and a decoder's frames take gigabytes.
#pragma once
#include <cstdint>

namespace velmora::platform {

constexpr int32_t kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = int64_t{1} << 25;

constexpr bool IsPictureSizeAllowed(int64_t width, int64_t height) {
    return width >= 0 && height >= 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

}  // namespace velmora::platform
