// The PSD loader on documents written by ImageMagick and on patched copies
// of them (tests/fixtures/graphics/psd/, made by make_psd_fixtures.sh).
#include "graphics/psd_loader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/layer.h"
#include "graphics/gdi_renderer.h"
#include "graphics/image_test_files.h"
#include "graphics/surface.h"
#include "temp_folder.h"

namespace velmora {
namespace {

std::string Psd(const std::string& name) { return Fixture("psd/" + name); }

std::shared_ptr<ISurface> LoadMerged(const std::string& path, bool removeWhiteMatte = false) {
    CPsdLoader loader(removeWhiteMatte);
    return Decode(loader, path);
}

class PsdLayersTest : public testing::Test {
protected:
    // The layers of path, or true when the loader refused it.
    bool LoadLayers(const std::string& path) {
        CPsdLoader loader;
        m_layers = {{"stale", nullptr}};  // must be replaced
        return loader.LoadLayers(m_layers, m_width, m_height, OpenFile(path), m_renderer);
    }

    std::shared_ptr<CGdiRenderer> m_renderer = std::make_shared<CGdiRenderer>();
    CPsdLoader::LayerList m_layers;
    int m_width = 0;
    int m_height = 0;
};

TEST(PsdLoader, ClaimsItsExtensions) {
    CPsdLoader loader;
    std::vector<std::string> extensions;
    loader.GetExtensions(extensions);
    EXPECT_EQ(extensions, (std::vector<std::string>{"psd", "PSD"}));
}

TEST(PsdLoader, MergedRgbPackBitsIsOpaque) {
    auto surface = LoadMerged(Psd("merged_rgb_rle.psd"));
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->GetFormat(), kFormatOpaque);
    EXPECT_EQ(Pixels(*surface), (std::vector<uint32_t>{0xFFC86432u, 0xFFFFFFFFu, 0xFF000000u,  //
                                                        0xFF0A14FAu, 0xFF0A14FAu, 0xFF0A14FAu}));
}

// Pixels (B, G, R, A): white and grey at alpha 128, an opaque and a clear one.
TEST(PsdLoader, MergedRgbaTakesTheWhiteMatteOutWhenAsked) {
    const struct {
        const char* name;
        bool removeWhiteMatte;
        std::vector<uint32_t> pixels;
    } kCases[] = {
        {"merged_rgba_raw.psd", false, {0x80FFFFFFu, 0x80808080u, 0xFF0A141Eu, 0x0028323Cu}},
        // 255 - floor(127 * 256 / 128) = 1 for the grey; white stays white.
        {"merged_rgba_raw.psd", true, {0x80FFFFFFu, 0x80010101u, 0xFF0A141Eu, 0x0028323Cu}},
        // An alpha channel that is 0 everywhere counts as absent.
        {"merged_rgba_clear.psd", false, {0xFF28323Cu, 0xFF28323Cu}},
        {"merged_rgba_clear.psd", true, {0xFF28323Cu, 0xFF28323Cu}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + (c.removeWhiteMatte ? " removing the matte" : ""));
        auto surface = LoadMerged(Psd(c.name), c.removeWhiteMatte);
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->GetFormat(), kFormatAlpha);
        EXPECT_EQ(Pixels(*surface), c.pixels);
    }
}

TEST_F(PsdLayersTest, RefusesWhatItCannotRead) {
    for (const char* path : {"malformed/depth16.psd", "malformed/cmyk.psd", "../rgba_2x2.png"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(LoadMerged(Psd(path)));
        EXPECT_TRUE(LoadLayers(Psd(path)));
        EXPECT_TRUE(m_layers.empty());
    }
}

// RLE and raw channel data give the same layers: names (a 5-byte name is
// padded to 8), places, sizes, formats and pixels.
TEST_F(PsdLayersTest, LayersOfPackBitsAndRawDocuments) {
    for (const char* name : {"layered_rle.psd", "layered_raw.psd"}) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(LoadLayers(Psd(name)));
        EXPECT_EQ(m_width, 6);
        EXPECT_EQ(m_height, 4);
        const struct {
            const char* name;
            float x, y;
            int width, height, format;
            uint32_t pixel;
        } kLayers[] = {
            {"L1", 1, 1, 3, 2, kFormatOpaque, 0xFFC86432u},
            {"Hello", 4, 2, 2, 2, kFormatAlpha, 0x8000FF00u},
            {"L3", 0, 0, 1, 1, kFormatOpaque, 0xFF010203u},
        };
        ASSERT_EQ(m_layers.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const auto& expected = kLayers[i];
            SCOPED_TRACE(expected.name);
            EXPECT_EQ(m_layers[i].first, expected.name);
            ILayer& layer = *m_layers[i].second;
            EXPECT_EQ(layer.GetX(), expected.x);
            EXPECT_EQ(layer.GetY(), expected.y);
            EXPECT_EQ(layer.GetLayerMode(), kLayerNormal);
            EXPECT_EQ(layer.GetAlpha(), 1.0f);
            ISurface& surface = *layer.GetSurface();
            EXPECT_EQ(surface.GetWidth(), expected.width);
            EXPECT_EQ(surface.GetHeight(), expected.height);
            EXPECT_EQ(surface.GetFormat(), expected.format);
            EXPECT_EQ(Pixels(surface), std::vector<uint32_t>(expected.width * expected.height, expected.pixel));
        }
    }
}

// An empty layer (right = left) keeps an empty surface; its channels hold
// only their compression words, and what follows still reads.
TEST_F(PsdLayersTest, AnEmptyLayer) {
    ASSERT_FALSE(LoadLayers(Psd("empty_layer.psd")));
    ASSERT_EQ(m_layers.size(), 3u);
    EXPECT_EQ(m_layers[2].first, "L3");
    EXPECT_EQ(m_layers[2].second->GetSurface()->GetWidth(), 0);
    EXPECT_EQ(m_layers[2].second->GetSurface()->GetHeight(), 0);
    EXPECT_EQ(Pixel(*m_layers[1].second->GetSurface(), 1, 1), 0x8000FF00u);
    auto merged = LoadMerged(Psd("empty_layer.psd"));
    ASSERT_TRUE(merged);
    EXPECT_EQ(Pixel(*merged, 5, 3), 0xFF0A141Eu);
}

// Screen and multiply keep their modes; any other blend (difference) is normal.
TEST_F(PsdLayersTest, BlendKeysAndOpacities) {
    ASSERT_FALSE(LoadLayers(Psd("blend_modes.psd")));
    ASSERT_EQ(m_layers.size(), 3u);
    const struct {
        int mode;
        float alpha;
    } kExpected[] = {{kLayerScreen, 1.0f}, {kLayerMultiply, 128 / 255.0f}, {kLayerNormal, 64 / 255.0f}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_layers[i].second->GetLayerMode(), kExpected[i].mode);
        EXPECT_FLOAT_EQ(m_layers[i].second->GetAlpha(), kExpected[i].alpha);
    }
}

// A user mask and a file that ends inside a layer record refuse the whole
// document; a channel id of 3 is read and dropped (the layer's blue stays 0);
// a PackBits packet longer than its row's byte count is cut there.
TEST_F(PsdLayersTest, DamagedDocuments) {
    EXPECT_TRUE(LoadLayers(Psd("malformed/user_mask.psd")));
    EXPECT_TRUE(m_layers.empty());
    EXPECT_TRUE(LoadLayers(Psd("malformed/ends_mid_layer.psd")));
    EXPECT_TRUE(m_layers.empty());

    ASSERT_FALSE(LoadLayers(Psd("malformed/channel_id_3.psd")));
    ASSERT_EQ(m_layers.size(), 3u);
    EXPECT_EQ(Pixels(*m_layers[0].second->GetSurface()), std::vector<uint32_t>(6, 0xFFC86400u));
    EXPECT_EQ(Pixel(*m_layers[1].second->GetSurface(), 0, 0), 0x8000FF00u);

    ASSERT_FALSE(LoadLayers(Psd("malformed/cut_rle_row.psd")));
    ASSERT_EQ(m_layers.size(), 3u);
    EXPECT_EQ(Pixels(*m_layers[0].second->GetSurface()),
              (std::vector<uint32_t>{0xFF076432u, 0xFF076432u, 0xFF006432u,  //
                                     0xFFC86432u, 0xFFC86432u, 0xFFC86432u}));
}

// A picture larger than its file could fill is refused before its pixels
// are allocated (20000 x 20000 would take 1.6 GB).
TEST_F(PsdLayersTest, SizesBeyondTheFileAreRefused) {
    auto setU32 = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    };
    TempFolder folder;
    std::vector<uint8_t> merged = ReadBytes(Psd("merged_rgb_rle.psd"));
    setU32(merged, 14, 20000);  // height
    setU32(merged, 18, 20000);  // width
    EXPECT_FALSE(LoadMerged(folder.Write("merged.psd", std::string(merged.begin(), merged.end()))));

    // A layer's sides are differences of 32-bit edges: up to 2^32 - 1 each,
    // whose product no 64-bit integer holds.
    const struct {
        int32_t top, left, bottom, right;
    } kLayers[] = {{0, 0, 20000, 20000}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, INT32_MIN, 2, INT32_MAX}};
    for (const auto& c : kLayers) {
        SCOPED_TRACE(std::to_string(c.bottom) + " " + std::to_string(c.right));
        std::vector<uint8_t> layered = ReadBytes(Psd("layered_rle.psd"));
        const size_t firstRecord = 0x48;  // after the section lengths and the layer count
        setU32(layered, firstRecord, static_cast<uint32_t>(c.top));
        setU32(layered, firstRecord + 4, static_cast<uint32_t>(c.left));
        setU32(layered, firstRecord + 8, static_cast<uint32_t>(c.bottom));
        setU32(layered, firstRecord + 12, static_cast<uint32_t>(c.right));
        EXPECT_TRUE(LoadLayers(folder.Write("layered.psd", std::string(layered.begin(), layered.end()))));
        EXPECT_TRUE(m_layers.empty());
    }
}

// Every prefix of a document is refused whole or read whole, never read past
// its end (the merged image follows the layers, so long prefixes still give them).
TEST_F(PsdLayersTest, EveryCutShortCopyIsSafe) {
    const std::vector<uint8_t> whole = ReadBytes(Psd("layered_rle.psd"));
    TempFolder folder;
    for (size_t size = 0; size < whole.size(); ++size) {
        const std::string path = folder.Write("cut.psd", std::string(whole.begin(), whole.begin() + size));
        SCOPED_TRACE(size);
        const bool refused = LoadLayers(path);  // before the layers are counted
        EXPECT_EQ(m_layers.size(), refused ? 0u : 3u);
        EXPECT_FALSE(LoadMerged(path));
    }
}

}  // namespace
}  // namespace velmora
