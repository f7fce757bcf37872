// Photoshop document reading: the header, the layer records and the raw or
// PackBits channel data, over the whole file held in memory. All numbers in
// the file are big-endian.
#include "graphics/psd_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/layer.h"
#include "display/graphics_renderer.h"
#include "graphics/surface.h"
#include "platform/picture_size.h"
#include "resources/file.h"

namespace velmora {
namespace {

enum : uint16_t { kRaw = 0, kPackBits = 1 };
const int16_t kUserMaskChannel = -2;
const int kDroppedChannel = -1;

// Bounded big-endian reads over a block of bytes. Every read returns true,
// and moves nothing, when fewer bytes are left than it needs.
class CReader {
public:
    explicit CReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    size_t Left() const { return m_bytes.size() - m_position; }
    const uint8_t* Here() const { return m_bytes.data() + m_position; }
    [[nodiscard]] bool Skip(uint64_t count) {
        if (count > Left()) return true;
        m_position += static_cast<size_t>(count);
        return false;
    }
    [[nodiscard]] bool U8(uint8_t& value) { return Number(value, 1); }
    [[nodiscard]] bool U16(uint16_t& value) { return Number(value, 2); }
    [[nodiscard]] bool U32(uint32_t& value) { return Number(value, 4); }
    [[nodiscard]] bool I16(int16_t& value) {
        uint16_t bits = 0;
        if (U16(bits)) return true;
        value = static_cast<int16_t>(bits);
        return false;
    }
    [[nodiscard]] bool I32(int32_t& value) {
        uint32_t bits = 0;
        if (U32(bits)) return true;
        value = static_cast<int32_t>(bits);
        return false;
    }
    [[nodiscard]] bool SkipSection() {  // u32 length n, then n bytes
        uint32_t length = 0;
        return U32(length) || Skip(length);
    }
    bool NextIs(const char* tag) const { return Left() >= 4 && std::memcmp(Here(), tag, 4) == 0; }

private:
    template <typename T>
    bool Number(T& value, size_t size) {
        if (size > Left()) return true;
        uint32_t result = 0;
        for (size_t i = 0; i < size; ++i) result = result << 8 | m_bytes[m_position + i];
        value = static_cast<T>(result);
        m_position += size;
        return false;
    }

    const std::vector<uint8_t>& m_bytes;
    size_t m_position = 0;
};

struct SHeader {
    uint16_t channels = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    uint16_t depth = 0;
    uint16_t mode = 0;
    // 8 bits per channel, RGB, and a size a surface can take
    bool IsReadable() const { return depth == 8 && mode == 3 && platform::IsPictureSizeAllowed(width, height); }
};

// The layers of one file together: four whole pictures' worth of pixels, so
// that many layers, each of a size a surface may take, cannot add up to gigabytes.
constexpr uint64_t kMaxLayerPixels = 4 * platform::kMaxPicturePixels;

[[nodiscard]] bool ReadWholeFile(CFile& file, std::vector<uint8_t>& bytes) {
    const int32_t size = file.GetSize();
    if (size <= 0 || file.Seek(0, SEEK_SET) != 0) return true;
    bytes.resize(static_cast<size_t>(size));
    bytes.resize(static_cast<size_t>(file.Read(bytes.data(), bytes.size())));
    return false;
}

// The fixed header up to the colour mode. True without the signature or
// when the file ends inside it.
[[nodiscard]] bool ReadHeader(CReader& in, SHeader& header) {
    return !in.NextIs("8BPS") || in.Skip(4 + 2 + 6) || in.U16(header.channels) || in.U32(header.height) ||
           in.U32(header.width) || in.U16(header.depth) || in.U16(header.mode);
}

// The byte of a B, G, R, A pixel that a channel id fills. Ids of 3 and more
// (spot colours) would land before the pixel: they are read and dropped.
int ChannelByte(int16_t id) {
    if (id < 0) return 3;
    return id <= 2 ? 2 - id : kDroppedChannel;
}

// The fewest bytes a channel of width x height can take after its
// compression word: PackBits needs its row counts and a 2-byte packet per
// 128 pixels; raw data may be smaller for narrow pictures.
uint64_t SmallestChannel(uint64_t width, uint64_t height, bool packBitsOnly) {
    const uint64_t packBits = height * (2 + 2 * ((width + 127) / 128));
    return packBitsOnly ? packBits : std::min(packBits, width * height);
}

// Places width bytes into every fourth byte from out (null drops them).
void PlaceRaw(const uint8_t* in, uint8_t* out, int width) {
    if (out == nullptr) return;
    for (int x = 0; x < width; ++x) out[4 * x] = in[x];
}

// Decodes one PackBits row of count bytes into every fourth byte from out
// (null drops it). A packet is cut at the row's byte count and at its width.
void PlacePackBits(const uint8_t* in, size_t count, uint8_t* out, int width) {
    if (out == nullptr) return;
    size_t i = 0;
    int x = 0;
    while (i < count && x < width) {
        const uint8_t header = in[i++];
        if (header < 128) {
            for (int n = header + 1; n > 0 && i < count && x < width; --n) out[4 * x++] = in[i++];
        } else if (i < count) {
            const uint8_t value = in[i++];
            for (int n = 257 - header; n > 0 && x < width; --n) out[4 * x++] = value;
        }
    }
}

// Reads channel data of the picture's size from in, as whole channel blocks
// one after another (the merged image) or each after its own compression
// word (layers). bytes[j] is the pixel byte channel j fills, or
// kDroppedChannel. True when the data is shorter than it says.
[[nodiscard]] bool ReadChannels(CReader& in, uint16_t compression, ISurface& surface, const std::vector<int>& bytes) {
    const int width = surface.GetWidth();
    const int height = surface.GetHeight();
    auto target = [&](size_t channel, int y) -> uint8_t* {
        return bytes[channel] == kDroppedChannel ? nullptr : surface.GetRow(y) + bytes[channel];
    };
    if (compression == kRaw) {
        if (width == 0) return false;  // no bytes, however many rows
        for (size_t j = 0; j < bytes.size(); ++j) {
            for (int y = 0; y < height; ++y) {
                const uint8_t* row = in.Here();
                if (IsImageDecodeToStop() || in.Skip(static_cast<uint64_t>(width))) return true;
                PlaceRaw(row, target(j, y), width);
            }
        }
        return false;
    }
    // Row byte counts of every channel first, then the rows in the same order.
    const size_t rows = bytes.size() * static_cast<size_t>(height);
    std::vector<uint16_t> counts(rows);
    for (uint16_t& count : counts) {
        if (in.U16(count)) return true;
    }
    for (size_t r = 0; r < rows; ++r) {
        const uint8_t* row = in.Here();
        if (IsImageDecodeToStop() || in.Skip(counts[r])) return true;
        PlacePackBits(row, counts[r], target(r / height, static_cast<int>(r % height)), width);
    }
    return false;
}

void MakeOpaque(ISurface& surface) {
    if (surface.GetBytesPerPixel() != 4) return;
    for (int y = 0; y < surface.GetHeight(); ++y) {
        uint8_t* row = surface.GetRow(y);
        for (int x = 0; x < surface.GetWidth(); ++x) row[4 * x + 3] = 255;
    }
}

int LayerMode(const uint8_t* key) {
    if (std::memcmp(key, "scrn", 4) == 0) return kLayerScreen;
    if (std::memcmp(key, "mul ", 4) == 0) return kLayerMultiply;
    return kLayerNormal;
}

}  // namespace

CPsdLoader::~CPsdLoader() = default;

void CPsdLoader::GetExtensions(std::vector<std::string>& extensions) { extensions = {"psd", "PSD"}; }

bool CPsdLoader::Load(const std::shared_ptr<ISurface>& surface, const std::shared_ptr<CFile>& file) {
    std::vector<uint8_t> bytes;
    if (!surface || !file || ReadWholeFile(*file, bytes)) return true;
    CReader in(bytes);
    SHeader header;
    uint16_t compression = 0;
    if (ReadHeader(in, header) || !header.IsReadable() || header.channels < 3 || header.channels > 4 ||
        in.SkipSection() || in.SkipSection() || in.SkipSection() || in.U16(compression) ||
        compression > kPackBits) {
        return true;
    }
    // A crafted size must not make us allocate more than the file can fill.
    const uint64_t smallest = compression == kRaw ? uint64_t{header.width} * header.height
                                                  : SmallestChannel(header.width, header.height, true);
    if (header.width == 0 || header.height == 0 || header.channels * smallest > in.Left()) return true;
    const int format = header.channels == 3 ? kFormatOpaque : kFormatAlpha;
    if (surface->Create(static_cast<int>(header.width), static_cast<int>(header.height), format, 0)) return true;
    surface->MarkDirty();
    surface->Clear();
    const std::vector<int> order = {2, 1, 0, 3};  // red, green, blue, alpha blocks
    if (ReadChannels(in, compression, *surface, {order.begin(), order.begin() + header.channels})) return true;
    if (header.channels == 4) {
        TreatAlpha(*surface);
    } else {
        MakeOpaque(*surface);
    }
    surface->ExtendEdges();
    return false;
}

bool CPsdLoader::LoadLayers(LayerList& layers, int& width, int& height, const std::shared_ptr<CFile>& file,
                            const std::shared_ptr<IGraphicsRenderer>& renderer) {
    layers.clear();
    std::vector<uint8_t> bytes;
    if (!file || !renderer || ReadWholeFile(*file, bytes)) return true;
    CReader in(bytes);
    SHeader header;
    if (ReadHeader(in, header)) return true;
    height = static_cast<int>(header.height);
    width = static_cast<int>(header.width);
    uint32_t sectionLength = 0;
    if (!header.IsReadable() || in.SkipSection() || in.SkipSection() || in.U32(sectionLength)) return true;
    if (sectionLength == 0) return false;  // a document without layers

    auto refuse = [&layers] {
        layers.clear();
        return true;
    };
    uint32_t infoLength = 0;
    int16_t count = 0;
    if (in.U32(infoLength) || in.I16(count)) return refuse();
    const int layerCount = std::abs(int{count});  // negative: the first alpha is the merged image's

    std::vector<std::vector<int>> channelBytes;  // per layer, the pixel byte of each channel in file order
    uint64_t smallestData = 0;                   // the fewest bytes the channel data of these layers can take
    uint64_t layerPixels = 0;
    for (int i = 0; i < layerCount; ++i) {
        int32_t top = 0, left = 0, bottom = 0, right = 0;
        uint16_t channels = 0;
        if (in.I32(top) || in.I32(left) || in.I32(bottom) || in.I32(right) || in.U16(channels)) return refuse();
        std::shared_ptr<ILayer> layer = renderer->CreateLayer();
        std::shared_ptr<ISurface> surface = renderer->CreateSurface();
        if (!layer || !surface) return refuse();
        layer->SetSurface(surface);
        layer->SetY(static_cast<float>(top));
        layer->SetX(static_cast<float>(left));

        std::vector<int> placement;
        for (uint16_t c = 0; c < channels; ++c) {
            int16_t id = 0;
            if (in.I16(id) || in.Skip(4)) return refuse();
            if (id == kUserMaskChannel) return refuse();
            placement.push_back(ChannelByte(id));
        }
        const int64_t layerWidth = int64_t{right} - left;
        const int64_t layerHeight = int64_t{bottom} - top;
        smallestData += 2 * uint64_t{channels};  // the compression words
        if (layerWidth > 0 && layerHeight > 0) {
            // Sides up to 2^32 - 1 each: checked before they are multiplied.
            if (!platform::IsPictureSizeAllowed(layerWidth, layerHeight)) return refuse();
            // A crafted size must not make us allocate more than the file can fill.
            const uint64_t smallest = SmallestChannel(layerWidth, layerHeight, false);
            layerPixels += static_cast<uint64_t>(layerWidth * layerHeight);
            if (layerPixels > kMaxLayerPixels || smallest > in.Left()) return refuse();
            smallestData += channels * smallest;
            if (smallestData > in.Left() ||
                surface->Create(static_cast<int>(layerWidth), static_cast<int>(layerHeight),
                                channels == 3 ? kFormatOpaque : kFormatAlpha, 0)) {
                return refuse();
            }
            surface->Clear();
        }

        uint8_t opacity = 0;
        uint8_t nameLength = 0;
        uint32_t maskLength = 0;
        const uint8_t* key = nullptr;
        if (in.Skip(4)) return refuse();  // blend signature
        key = in.Here();
        if (in.Skip(4) || in.U8(opacity) || in.Skip(3 + 4) ||  // clipping, flags, filler; extra-data length
            in.U32(maskLength) || in.Skip(maskLength) || in.SkipSection() || in.U8(nameLength)) {
            return refuse();
        }
        const char* name = reinterpret_cast<const char*>(in.Here());
        const size_t padding = (4 - (1 + nameLength) % 4) % 4;  // 1 + n becomes a multiple of 4
        if (in.Skip(nameLength + padding)) return refuse();
        while (in.NextIs("8BIM")) {  // additional blocks: signature, key, u32 length, data
            if (in.Skip(8) || in.SkipSection()) return refuse();
        }
        const int mode = LayerMode(key);
        if (mode != kLayerNormal) layer->SetLayerMode(mode);
        layer->SetAlpha(opacity / 255.0f);
        layers.emplace_back(std::string(name, strnlen(name, nameLength)), layer);
        channelBytes.push_back(std::move(placement));
    }

    for (size_t i = 0; i < layers.size(); ++i) {
        ISurface& surface = *layers[i].second->GetSurface();
        surface.MarkDirty();
        for (int channelByte : channelBytes[i]) {
            uint16_t compression = 0;
            if (in.U16(compression) || compression > kPackBits ||
                ReadChannels(in, compression, surface, {channelByte})) {
                return refuse();
            }
        }
        if (channelBytes[i].size() == 4) {
            TreatAlpha(surface);
        } else {
            MakeOpaque(surface);
        }
        surface.ExtendEdges();
    }
    return false;
}

void CPsdLoader::TreatAlpha(ISurface& surface) const {
    bool anyAlpha = false;
    for (int y = 0; y < surface.GetHeight(); ++y) {
        uint8_t* pixel = surface.GetRow(y);
        for (int x = 0; x < surface.GetWidth(); ++x, pixel += 4) {
            const int alpha = pixel[3];
            if (alpha == 0) continue;
            anyAlpha = true;
            if (!m_removeWhiteMatte) break;  // only whether there is alpha matters
            if (alpha == 255) continue;
            for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(std::max(0, 255 - (255 - pixel[c]) * 256 / alpha));
        }
    }
    // An all-transparent alpha channel counts as absent.
    if (!anyAlpha) MakeOpaque(surface);
}

}  // namespace velmora
