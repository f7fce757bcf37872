// Video-range YCbCr (Rec. 601: luma 16 to 235, chroma 16 to 240 about 128)
// to B, G, R, A through 16.16 fixed-point tables:
// R = 255/219 (Y - 16) + 1.402 255/224 (Cr - 128),
// G = 255/219 (Y - 16) - 0.344136 255/224 (Cb - 128) - 0.714136 255/224 (Cr - 128),
// B = 255/219 (Y - 16) + 1.772 255/224 (Cb - 128),
// rounded to the nearest level and clamped to 0..255. A mask's luma becomes
// alpha the same way: 16 and below transparent, 235 and above opaque.
#include "graphics/ycbcr.h"

#include <algorithm>
#include <cmath>

#include "graphics/surface.h"

namespace velmora {
namespace {

constexpr double kLumaScale = 255.0 / 219.0;
constexpr double kChromaScale = 255.0 / 224.0;

int Fixed(double value) { return static_cast<int>(std::lround(value * 65536.0)); }

struct STables {
    int luma[256];  // 16.16 fixed point, with the half for rounding
    int red[256];   // from Cr
    int blue[256];  // from Cb
    int greenCr[256];
    int greenCb[256];
    uint8_t alpha[256];
    uint8_t clamp[1280];  // indexed with 512 added

    STables() {
        for (int i = 0; i < 256; ++i) {
            const double y = (i - 16) * kLumaScale, c = (i - 128) * kChromaScale;
            luma[i] = Fixed(y) + 32768;
            red[i] = Fixed(1.402 * c);
            blue[i] = Fixed(1.772 * c);
            greenCr[i] = Fixed(-0.714136 * c);
            greenCb[i] = Fixed(-0.344136 * c);
            alpha[i] = static_cast<uint8_t>(std::clamp<long>(std::lround(y), 0, 255));
        }
        for (int i = 0; i < 1280; ++i) clamp[i] = static_cast<uint8_t>(i < 512 ? 0 : i < 768 ? i - 512 : 255);
    }
};

const STables& Tables() {
    static const STables tables;  // built once, by the first caller
    return tables;
}

}  // namespace

void ConvertYCbCr(const SYCbCrPicture& picture, const SPlane* alpha, const IntPoint& offset, ISurface& target) {
    const STables& t = Tables();
    const uint8_t* clamp = t.clamp + 512;
    const int offsetX = offset.GetX(), offsetY = offset.GetY();
    const int shiftX = picture.chromaShiftX, width = target.GetWidth();
    target.MarkDirty();
    for (int i = 0; i < target.GetHeight(); ++i) {
        const int row = offsetY + i;  // chroma is sited by the frame's rows and columns, not the picture's
        const uint8_t* luma = picture.y.data + static_cast<ptrdiff_t>(row) * picture.y.stride + offsetX;
        const ptrdiff_t chromaRow = row >> picture.chromaShiftY;
        const uint8_t* cb = picture.cb.data + chromaRow * picture.cb.stride;
        const uint8_t* cr = picture.cr.data + chromaRow * picture.cr.stride;
        const uint8_t* a = alpha != nullptr ? alpha->data + static_cast<ptrdiff_t>(row) * alpha->stride + offsetX : nullptr;
        uint8_t* out = target.GetRow(i);
        // Each chroma sample serves the one or two pixels beside it.
        for (int j = 0; j < width;) {
            const int column = (offsetX + j) >> shiftX;
            const int u = cb[column], v = cr[column];
            const int blue = t.blue[u], green = t.greenCb[u] + t.greenCr[v], red = t.red[v];
            for (const int end = std::min(width, ((column + 1) << shiftX) - offsetX); j < end; ++j, out += 4) {
                const int y = t.luma[luma[j]];
                out[0] = clamp[(y + blue) >> 16];  // arithmetic shifts
                out[1] = clamp[(y + green) >> 16];
                out[2] = clamp[(y + red) >> 16];
                out[3] = a != nullptr ? t.alpha[a[j]] : 255;
            }
        }
    }
}

}  // namespace velmora
