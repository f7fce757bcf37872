// YCbCr to B, G, R, A through integer tables: R = Y + 1.402 (Cr - 128),
// G = Y - 0.344136 (Cb - 128) - 0.714136 (Cr - 128), B = Y + 1.772 (Cb - 128),
// rounded as the 16.16 fixed-point tables give and clamped to 0..255.
#include "graphics/ycbcr.h"

#include "graphics/surface.h"

namespace velmora {
namespace {

struct STables {
    int red[256];      // from Cr
    int blue[256];     // from Cb
    int greenCr[256];  // 16.16 fixed point
    int greenCb[256];
    uint8_t clamp[1280];  // indexed with 512 added

    STables() {
        for (int i = 0; i < 256; ++i) {
            red[i] = (91881 * i - 11728000) >> 16;  // arithmetic shifts
            blue[i] = (116130 * i - 14831872) >> 16;
            greenCr[i] = 5990656 - 46802 * i;
            greenCb[i] = 2919552 - 22553 * i;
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
    const int offsetX = offset.GetX();
    const int offsetY = offset.GetY();
    const int chromaX = offsetX >> picture.chromaShiftX;
    const int chromaY = offsetY >> picture.chromaShiftY;
    target.MarkDirty();
    for (int i = 0; i < target.GetHeight(); ++i) {
        const uint8_t* luma = picture.y.data + static_cast<ptrdiff_t>(offsetY + i) * picture.y.stride + offsetX;
        const ptrdiff_t chromaRow = static_cast<ptrdiff_t>(chromaY + (i >> picture.chromaShiftY));
        const uint8_t* cb = picture.cb.data + chromaRow * picture.cb.stride + chromaX;
        const uint8_t* cr = picture.cr.data + chromaRow * picture.cr.stride + chromaX;
        const uint8_t* a =
            alpha != nullptr ? alpha->data + static_cast<ptrdiff_t>(offsetY + i) * alpha->stride + offsetX : nullptr;
        uint8_t* out = target.GetRow(i);
        for (int j = 0; j < target.GetWidth(); ++j, out += 4) {
            const int y = luma[j];
            const int u = cb[j >> picture.chromaShiftX];
            const int v = cr[j >> picture.chromaShiftX];
            out[0] = clamp[y + t.blue[u]];
            out[1] = clamp[y + ((t.greenCb[u] + t.greenCr[v]) >> 16)];
            out[2] = clamp[y + t.red[v]];
            out[3] = a != nullptr ? a[j] : 255;
        }
    }
}

}  // namespace velmora
