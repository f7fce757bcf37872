// Editing a node's pixels in memory: the colour filters, an image drawn over,
// and the private copy that keeps an image shared by other layers unchanged.
#include "graphics/velmora_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "display/animation_layer.h"
#include "display/blit_rect.h"
#include "display/pixel_routines.h"
#include "display/graphics_renderer.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "resources/number_parsing.h"

namespace velmora {
namespace {

constexpr char kNoSurface[] = "このレイヤーにはサーフェイスがありません。";
constexpr char kNoPixels[] = "このレイヤーはピクセル操作できません。";
constexpr char kNoMemoryForCopy[] =
    "このレイヤーはピクセル操作できません。 (there is not enough memory for a copy of its picture, which another "
    "layer shows too)";
constexpr char kFrameWithoutSurface[] =
    "このアニメーションレイヤーにはサーフェイスが含まれていないフレームがあります。";
constexpr char kFrameWithoutPixels[] = "このアニメーションレイヤーにはピクセル操作できないフレームがあります。";
constexpr char kImageNotFound[] = "指定されたファイルは見つからないか、非対応形式です。";
constexpr char kImageWithoutPixels[] =
    "この画像は別のレイヤーに economize=\"1\" で読み込まれているため、使用できません。";

const char* Attribute(const CScriptBlock::Attributes& attributes, const char* name) {
    const auto found = attributes.find(name);
    return found != attributes.end() ? found->second.c_str() : "";
}

// Marks the surface for upload and tells whether the filters can walk it: it
// has rows in main memory, four bytes per pixel (an 8-bit image would be
// overrun by the four-byte walk).
bool HasEditablePixels(ISurface& surface) {
    surface.MarkDirty();
    return surface.GetRow(0) != nullptr && surface.GetBytesPerPixel() == 4 && surface.GetPitch() >= surface.GetWidth() * 4;
}

// Luminance of the bytes B, G, R in single precision, products summed in this order.
float Luminance(const uint8_t* p) {
    return 0.298912f * static_cast<float>(p[2]) + 0.586611f * static_cast<float>(p[1]) +
           0.114478f * static_cast<float>(p[0]);
}

// Calls pixel(p) with the four bytes of every pixel.
template <typename PixelFunction>
void ForEachPixel(ISurface& surface, PixelFunction pixel) {
    const int width = surface.GetWidth(), height = surface.GetHeight();
    for (int y = 0; y < height; ++y) {
        uint8_t* p = surface.GetRow(y);
        for (int x = 0; x < width; ++x, p += 4) pixel(p);
    }
}

}  // namespace

void CVelmoraLayer::Edit(std::string& result, const CScriptBlock::Attributes& attributes) {
    result.clear();
    // A frame layer may stand at several times, or frames may share an image
    // outside the manager: each image is filtered once.
    std::set<ISurface*> edited;
    auto* animation = dynamic_cast<CAnimationLayer*>(GetPage(GetCurrentPageIndex()).get());
    if (!animation) {
        EditImageOf(*this, false, edited, attributes, result);
        return;
    }
    for (const auto& entry : animation->GetFrames()) {
        if (!entry.second) break;  // the end marker: frames after it are never shown
        if (EditImageOf(*entry.second, true, edited, attributes, result)) break;
    }
    AddChangeFlags(kChangeContent);  // the page shows new pixels, also when a later frame failed
}

bool CVelmoraLayer::EditImageOf(ILayer& owner, bool isFrame, std::set<ISurface*>& edited,
                                const CScriptBlock::Attributes& attributes, std::string& result) {
    const std::shared_ptr<ISurface> image = owner.GetSurface();
    if (!image) {
        result = isFrame ? kFrameWithoutSurface : kNoSurface;
        return true;
    }
    if (!HasEditablePixels(*image)) {
        result = isFrame ? kFrameWithoutPixels : kNoPixels;
        return true;
    }
    const std::shared_ptr<ISurface> surface = MakePrivate(owner, image, result);
    if (!surface) return true;
    if (!edited.insert(surface.get()).second) return false;
    ApplyColorFilter(result, surface, attributes);
    // Pixels changed in place change no property: without the bit the
    // software renderer would keep drawing its resampled copy of the old ones.
    owner.AddChangeFlags(kChangeContent);
    return !result.empty();
}

// Our use of the cached image is given back. When nobody else uses it, it
// also leaves the cache, so that the edited pixels never come back under its
// name. The copy is made before our use is given back, so that a copy that
// cannot be made leaves the layer as it was, use included.
std::shared_ptr<ISurface> CVelmoraLayer::MakePrivate(ILayer& owner, const std::shared_ptr<ISurface>& image,
                                                     std::string& result) {
    if (!m_surfaceManager || m_surfaceManager->GetUseCount(image.get()) <= 1) {
        if (m_surfaceManager) {
            m_surfaceManager->Release(image.get());
            m_surfaceManager->Remove(image.get());
        }
        return image;
    }
    const int width = image->GetWidth(), height = image->GetHeight();
    std::shared_ptr<ISurface> copy = GetRenderer() ? GetRenderer()->CreateSurface() : nullptr;
    if (!copy) {
        result = kNoPixels;
        return nullptr;
    }
    if (copy->Create(width, height, image->GetFormat(), 0)) {  // of the image's own size: only memory lacks
        result = kNoMemoryForCopy;
        return nullptr;
    }
    copy->MarkDirty();
    if (copy->GetRow(0) == nullptr) {  // a surface without rows in main memory cannot take the copy
        result = kNoPixels;
        return nullptr;
    }
    const size_t rowBytes = static_cast<size_t>(std::min(image->GetPitch(), copy->GetPitch()));
    for (int y = 0; y < height; ++y) std::memcpy(copy->GetRow(y), image->GetRow(y), rowBytes);
    m_surfaceManager->Release(image.get());
    if (&owner == this) ReleaseBackPageImages();
    // Setting the surface drops the mask, which fits the copy as well as it
    // fitted the image; without it the mask's use would never be given back.
    const std::shared_ptr<ISurface> mask = owner.GetMask();
    owner.SetSurface(copy);
    if (mask) owner.SetMask(mask);
    return copy;
}

void CVelmoraLayer::ApplyColorFilter(std::string& result, const std::shared_ptr<ISurface>& surface,
                                     const CScriptBlock::Attributes& attributes) {
    result.clear();
    const std::string mode = Attribute(attributes, "mode");
    static const char* const kModes[] = {"negative", "gray", "sepia", "add", "multiply", "blend"};
    if (std::none_of(std::begin(kModes), std::end(kModes), [&mode](const char* m) { return mode == m; })) return;
    if (!surface || !HasEditablePixels(*surface)) {
        result = kNoPixels;
        return;
    }
    if (mode == "blend") {
        BlendImage(result, *surface, attributes);
        return;
    }
    const uint32_t color = ArgbColorOf(Attribute(attributes, "color"));
    const uint8_t channel[4] = {static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                                static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 24)};
    if (mode == "negative") {
        ForEachPixel(*surface, [](uint8_t* p) {
            for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(~p[i]);
        });
    } else if (mode == "gray") {
        ForEachPixel(*surface, [](uint8_t* p) {
            p[0] = p[1] = p[2] = static_cast<uint8_t>(std::trunc(Luminance(p)));
        });
    } else if (mode == "sepia") {
        ForEachPixel(*surface, [](uint8_t* p) {
            const float l = Luminance(p);
            p[2] = static_cast<uint8_t>(static_cast<int>(l * 240.0f) >> 8);
            p[1] = static_cast<uint8_t>(static_cast<int>(l * 200.0f) >> 8);
            p[0] = static_cast<uint8_t>(static_cast<int>(l * 145.0f) >> 8);
        });
    } else if (mode == "add") {
        ForEachPixel(*surface, [&channel](uint8_t* p) {
            for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(std::min(255, p[i] + channel[i]));
        });
    } else {  // multiply
        ForEachPixel(*surface, [&channel](uint8_t* p) {
            for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>((p[i] * channel[i]) >> 8);
        });
    }
}

// The image "file" drawn over the surface with its top-left corner at ("left", "top").
void CVelmoraLayer::BlendImage(std::string& result, ISurface& surface, const CScriptBlock::Attributes& attributes) {
    // Our pointer keeps the image alive for this call; the manager may cache or drop it.
    std::shared_ptr<ISurface> image = m_surfaceManager ? m_surfaceManager->GetSurface(Attribute(attributes, "file"))
                                                       : nullptr;
    if (image) m_surfaceManager->Release(image.get());
    if (!image) {
        result = kImageNotFound;
        return;
    }
    image->MarkDirty();
    if (image->GetRow(0) == nullptr) {
        result = kImageWithoutPixels;
        return;
    }
    const int left = Atoi32(Attribute(attributes, "left")), top = Atoi32(Attribute(attributes, "top"));
    const int width = image->GetWidth(), height = image->GetHeight();
    // An image wholly outside draws nothing; testing that first keeps its far
    // edges, left + width - 1, from overflowing for an extreme offset.
    if (left >= surface.GetWidth() || top >= surface.GetHeight() || int64_t{left} + width <= 0 ||
        int64_t{top} + height <= 0) {
        return;
    }
    const BlitRect rect = ClipBlitRects(IntRect(left, top, width, height),
                                        IntRect(0, 0, surface.GetWidth(), surface.GetHeight()));
    if (!rect.valid) return;
    const int target = surface.GetFormat(), source = image->GetFormat();
    if (target == kFormatOpaque && source == kFormatOpaque) CopyPixels(surface, *image, rect);
    if (target == kFormatOpaque && source == kFormatAlpha) BlendPixelsAlpha(surface, *image, rect);
    if (target == kFormatAlpha && source == kFormatOpaque) CopyPixelsOpaque(surface, *image, rect);
    if (target == kFormatAlpha && source == kFormatAlpha) BlendPixelsOver(surface, *image, rect);
}

}  // namespace velmora
