// Software layer drawing and the bilinear scaler under arbitrary sizes,
// formats, masks, clips, transforms, modes and targets: every pixel read and
// written must stay inside its surface.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "display/layer.h"
#include "graphics/gdi_renderer.h"
#include "graphics/scale_bilinear.h"
#include "graphics/surface.h"

namespace {

// Takes bytes from the input, then zeros once it runs out.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_position < m_size ? m_data[m_position++] : 0; }
    int Int16() { return static_cast<int16_t>(Byte() | Byte() << 8); }
    float Float(float scale) { return static_cast<float>(Int16()) / scale; }
    float RawFloat() {  // any bit pattern: NaN, infinities and huge values included
        uint32_t bits = Byte() | Byte() << 8 | Byte() << 16 | static_cast<uint32_t>(Byte()) << 24;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    int Between(int low, int high) { return low + Byte() % (high - low + 1); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

std::shared_ptr<velmora::CSurface> MakeSurface(Reader& in, int width, int height, int format) {
    auto surface = std::make_shared<velmora::CSurface>();
    if (surface->Create(width, height, format, 0)) return surface;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < surface->GetPitch(); ++x) surface->GetRow(y)[x] = in.Byte();
    }
    return surface;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    Reader in(data, size);
    const int width = in.Between(1, 48), height = in.Between(1, 48);
    auto surface = MakeSurface(in, width, height, in.Between(0, 3));
    auto renderer = std::make_shared<CGdiRenderer>();
    auto target = MakeSurface(in, in.Between(1, 96), in.Between(1, 96), in.Between(0, 2));
    renderer->SetRenderTarget(target.get());

    auto layer = renderer->CreateLayer();
    layer->SetSurface(surface);
    if (in.Byte() & 1) layer->SetMask(MakeSurface(in, width, height, kFormat8Bit));
    if (in.Byte() & 1) layer->SetMaskTransition(in.Int16(), in.Int16());
    if (in.Byte() & 1) layer->SetClipRect(FloatRect(in.RawFloat(), in.RawFloat(), in.Float(4), in.Float(4)));
    layer->SetLayerMode(in.Between(0, 6));
    layer->SetColorKey(in.Byte() | in.Byte() << 8 | in.Byte() << 16);
    const int frames = in.Between(1, 3);
    for (int frame = 0; frame < frames; ++frame) {
        layer->SetX(in.Float(64)), layer->SetY(in.Float(64));
        layer->SetAnchorX(in.Float(64)), layer->SetAnchorY(in.Float(64));
        layer->SetScaleX(in.Float(4096)), layer->SetScaleY(in.Float(4096));
        layer->SetRotate(in.Float(16));
        layer->SetReverseX(in.Byte() & 1), layer->SetReverseY(in.Byte() & 1);
        layer->SetAlpha(in.Float(8192));
        renderer->SetRenderState(in.Byte() & 1);
        layer->Render(CMatrix2D(), 1.0f);
        layer->ClearChangeFlags();
    }
    // Positions of any value; sizes as large as a real capture's, since the halving allocates by them.
    ScaleBilinear(in.RawFloat(), in.Float(64), in.Float(64), in.Float(64), in.RawFloat(), in.Float(64),
                  in.Between(0, 64), in.Between(0, 64), *surface, *target);
    target->FillTiled(*surface);
    return 0;
}
