// Layer editing: the colour filters, an image drawn over, and the private copy
// that keeps images shared through the surface manager as the others see them.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/animation_layer.h"
#include "graphics/fake_image_loading.h"
#include "graphics/image_loaders.h"
#include "graphics/png.h"
#include "graphics/png_files.h"
#include "graphics/recording_surface_manager.h"
#include "graphics/surface_manager.h"
#include "graphics/velmora_layer.h"
#include "resources/file_factory.h"
#include "temp_folder.h"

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

// A surface whose Create always fails.
class CUncreatableSurface : public CSurface {
public:
    bool Create(int, int, int, int) override { return true; }
};

// Surfaces in main memory, or ones that cannot be created when asked to.
class CEditRenderer : public CSurfaceRenderer {
public:
    std::shared_ptr<ISurface> CreateSurface() override {
        if (failCreate) return std::make_shared<CUncreatableSurface>();
        return MakeSurface();
    }
    bool failCreate = false;
};

class VelmoraLayerEditTest : public testing::Test {
protected:
    VelmoraLayerEditTest() {
        auto loaders = std::make_shared<CImageLoaders>(std::make_shared<CVelmoraPackFileFactory>());
        EXPECT_FALSE(loaders->AddLoader(std::make_shared<CPng>()));
        m_manager = std::make_shared<CSurfaceManager>(m_renderer, loaders, 1 << 20);
        // a.png: 3 x 2, opaque, pixel (x, y) = B x, G y, R 0x80; mask.png: the 8-bit mask that fits it;
        // grey.png: 8-bit grey; wide.png: 20 x 1, opaque, B = column.
        m_image = Write("a.png", MakeImage(3, 2, kFormatOpaque, [](int x, int y) { return 0xFF800000u | y << 8 | x; }));
        m_mask = Write("mask.png", MakeImage(3, 2, kFormat8Bit, [](int x, int) { return 0x40u * x; }));
        m_grey = Write("grey.png", MakeImage(2, 2, kFormat8Bit, [](int, int) { return 0x33u; }));
        m_wide = Write("wide.png", MakeImage(20, 1, kFormatOpaque, [](int x, int) { return 0xFF000000u | x; }));
    }

    std::string Write(const std::string& name, const std::shared_ptr<ISurface>& image) {
        return WritePng(m_folder, name, *image);
    }
    // A layer showing the manager's image at path, with an optional mask.
    std::shared_ptr<CLayer> MakePage(const std::string& path, const std::string& mask = "") {
        auto page = std::make_shared<CLayer>(m_renderer);
        page->SetSurface(m_manager->GetSurface(path));
        if (!mask.empty()) page->SetMask(m_manager->GetMask(mask));
        return page;
    }
    // A layer showing an 8-bit image: the manager's mask of path, since a
    // picture it hands out is never 8-bit.
    std::shared_ptr<CLayer> MakeEightBitPage(const std::string& path) {
        auto page = std::make_shared<CLayer>(m_renderer);
        page->SetSurface(m_manager->GetMask(path));
        return page;
    }
    std::shared_ptr<CVelmoraLayer> MakeNode(std::shared_ptr<ILayer> page) {
        return std::make_shared<CVelmoraLayer>(m_renderer, m_manager, std::move(page));
    }
    std::vector<uint8_t> FilePixels(const std::string& path) {
        auto surface = MakeSurface();
        CImageLoaders loaders(std::make_shared<CVelmoraPackFileFactory>());
        EXPECT_FALSE(loaders.AddLoader(std::make_shared<CPng>()));
        EXPECT_FALSE(loaders.LoadFile(surface, path, EImageUse::kPicture));
        return PixelBytes(*surface);
    }
    static std::vector<uint8_t> Negated(std::vector<uint8_t> bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i % 4 != 3) bytes[i] = static_cast<uint8_t>(~bytes[i]);
        }
        return bytes;
    }

    TempFolder m_folder;
    std::shared_ptr<CEditRenderer> m_renderer = std::make_shared<CEditRenderer>();
    std::shared_ptr<CSurfaceManager> m_manager;
    std::string m_image, m_mask, m_grey, m_wide;
    const CScriptBlock::Attributes kNegative{{"mode", "negative"}};
};

TEST_F(VelmoraLayerEditTest, FiltersChangeEveryPixelAsTheirModeSays) {
    const struct {
        const char* mode;
        const char* color;  // null: absent
        std::vector<uint8_t> pixel, expected;  // B, G, R, A
    } kCases[] = {
        {"negative", nullptr, {0, 100, 255, 9}, {255, 155, 0, 9}},
        {"gray", nullptr, {0, 0, 255, 7}, {76, 76, 76, 7}},  // 255 * 0.298912 = 76.2, cut
        {"gray", nullptr, {255, 255, 255, 1}, {255, 255, 255, 1}},
        {"sepia", nullptr, {255, 255, 255, 255}, {144, 199, 239, 255}},
        {"add", "FF0000", {10, 20, 250, 0}, {10, 20, 255, 255}},  // six digits: opaque
        {"add", "0xFF0000", {10, 20, 250, 0}, {10, 20, 255, 255}},
        {"add", "0X00000010", {10, 20, 30, 40}, {26, 20, 30, 40}},  // eight digits keep their alpha 00
        {"add", "00000010", {10, 20, 30, 40}, {26, 20, 30, 40}},
        {"add", nullptr, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"add", "123456789", {10, 20, 30, 40}, {255, 255, 255, 255}},  // saturates to FFFFFFFF
        {"multiply", "808080", {200, 100, 51, 77}, {100, 50, 25, 77}},
        {"multiply", nullptr, {200, 100, 51, 77}, {0, 0, 0, 77}},
        {"multiply", "123456789", {200, 100, 51, 77}, {199, 99, 50, 77}},
        {"Gray", nullptr, {0, 0, 255, 7}, {0, 0, 255, 7}},  // modes are matched exactly
        {nullptr, nullptr, {0, 0, 255, 7}, {0, 0, 255, 7}},
    };
    auto node = std::make_shared<CVelmoraLayer>(m_renderer, nullptr);
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.mode ? c.mode : "(none)") + " " + (c.color ? c.color : "(none)"));
        const uint32_t value = c.pixel[0] | c.pixel[1] << 8 | c.pixel[2] << 16 | static_cast<uint32_t>(c.pixel[3]) << 24;
        const auto surface = MakeImage(3, 2, kFormatAlpha, [value](int, int) { return value; });
        CScriptBlock::Attributes attributes;
        if (c.mode) attributes["mode"] = c.mode;
        if (c.color) attributes["color"] = c.color;
        std::string result = "stale";
        node->ApplyColorFilter(result, surface, attributes);
        EXPECT_EQ(result, "");
        std::vector<uint8_t> expected;
        for (int i = 0; i < 6; ++i) expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(PixelBytes(*surface), expected);
    }
}

TEST_F(VelmoraLayerEditTest, BlendDrawsTheFileAtItsPlaceClippedToTheSurface) {
    auto node = std::make_shared<CVelmoraLayer>(m_renderer, m_manager);
    const auto Blend = [&](const std::string& file, const char* left, const char* top, std::string& result) {
        auto surface = MakeImage(4, 1, kFormatAlpha, [](int, int) { return 0x00000000u; });
        node->ApplyColorFilter(result, surface, {{"mode", "blend"}, {"file", file}, {"left", left}, {"top", top}});
        return PixelBytes(*surface);
    };
    std::string result;
    // Placed at -10, the image's eleventh column lands on x 0 (opaque over a surface with alpha).
    EXPECT_EQ(Blend(m_wide, "-10", "0", result), (std::vector<uint8_t>{10, 0, 0, 255, 11, 0, 0, 255, 12, 0, 0, 255,
                                                                       13, 0, 0, 255}));
    EXPECT_EQ(result, "");
    EXPECT_EQ(Blend(m_wide, "2", "", result), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 1, 0, 0, 255}));
    const std::vector<uint8_t> untouched(16, 0);
    for (const char* left : {"4", "-20", "99999999999", "-99999999999"}) {
        SCOPED_TRACE(left);
        EXPECT_EQ(Blend(m_wide, left, "0", result), untouched);
        EXPECT_EQ(result, "");
    }
    for (const char* top : {"1", "-1", "2147483647"}) {
        SCOPED_TRACE(top);
        EXPECT_EQ(Blend(m_wide, "0", top, result), untouched);
        EXPECT_EQ(result, "");
    }
    EXPECT_EQ(Blend(m_folder.Path() + "/missing.png", "0", "0", result), untouched);
    EXPECT_EQ(result, kImageNotFound);
    // The blend took the image for the call only: it waits in the cache for a later user.
    EXPECT_TRUE(m_manager->GetLiveSurfaces().empty());
    EXPECT_EQ(m_manager->GetCachedSurfaces().count(m_wide), 1u);
}

TEST_F(VelmoraLayerEditTest, BlendPicksTheRoutineOfTheFormatPair) {
    // Pixel 0 of the image is transparent, pixel 1 opaque.
    const std::string halves =
        Write("halves.png", MakeImage(2, 1, kFormatAlpha, [](int x, int) { return x ? 0xFF0000FFu : 0x000000FFu; }));
    auto node = std::make_shared<CVelmoraLayer>(m_renderer, m_manager);
    const struct {
        int target;
        const std::string& file;
        std::vector<uint8_t> expected;
    } kCases[] = {
        {kFormatOpaque, m_wide, {0, 0, 0, 255, 1, 0, 0, 255}},   // copied as it is
        {kFormatOpaque, halves, {9, 9, 9, 9, 254, 0, 0, 9}},     // blended in 1/256 steps; the fourth byte stays
        {kFormatAlpha, m_wide, {0, 0, 0, 255, 1, 0, 0, 255}},    // copied opaque
        {kFormatAlpha, halves, {9, 9, 9, 9, 255, 0, 0, 255}},    // blended over
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.target);
        SCOPED_TRACE(c.file);
        auto surface = MakeImage(2, 1, c.target, [](int, int) { return 0x09090909u; });
        std::string result;
        node->ApplyColorFilter(result, surface, {{"mode", "blend"}, {"file", c.file}});
        EXPECT_EQ(result, "");
        EXPECT_EQ(PixelBytes(*surface), c.expected);
    }
}

TEST_F(VelmoraLayerEditTest, AnImageWithoutPixelsInMemoryIsNotBlended) {
    auto manager = std::make_shared<CRecordingSurfaceManager>();  // hands out surfaces without rows
    auto node = std::make_shared<CVelmoraLayer>(m_renderer, manager);
    auto surface = MakeImage(2, 1, kFormatAlpha, [](int, int) { return 0x09090909u; });
    std::string result;
    node->ApplyColorFilter(result, surface, {{"mode", "blend"}, {"file", "economized"}});
    EXPECT_EQ(result, kImageWithoutPixels);
    EXPECT_EQ(PixelBytes(*surface), std::vector<uint8_t>(8, 9));
    EXPECT_TRUE(manager->Balanced());
}

TEST_F(VelmoraLayerEditTest, ASharedImageIsCopiedAndTheOtherUserKeepsItsPixels) {
    auto edited = MakeNode(MakePage(m_image, m_mask));
    auto other = MakeNode(MakePage(m_image));
    const std::shared_ptr<ISurface> shared = other->GetSurface();
    const std::shared_ptr<ISurface> mask = edited->GetMask();
    ASSERT_TRUE(shared && mask);
    const std::vector<uint8_t> original = PixelBytes(*shared);
    ASSERT_EQ(m_manager->GetUseCount(shared.get()), 2);

    std::string result;
    edited->Edit(result, kNegative);
    EXPECT_EQ(result, "");
    ASSERT_NE(edited->GetSurface(), shared);
    EXPECT_EQ(PixelBytes(*edited->GetSurface()), Negated(original));
    EXPECT_EQ(PixelBytes(*shared), original);
    EXPECT_EQ(m_manager->GetUseCount(shared.get()), 1);  // the edited layer gave its use back
    EXPECT_EQ(edited->GetMask(), mask);                   // the mask fits the copy too

    // Each use is given back once: the mask's by the edited layer, the image's by the other.
    edited.reset();
    EXPECT_EQ(m_manager->GetUseCount(mask.get()), 0);
    EXPECT_EQ(m_manager->GetUseCount(shared.get()), 1);
    other.reset();
    EXPECT_TRUE(m_manager->GetLiveSurfaces().empty());
    EXPECT_EQ(m_manager->GetCachedSurfaces().count(m_image), 1u);
}

// The copy goes to both pages: a back page that showed another image and
// mask of its own gives their uses back, once.
TEST_F(VelmoraLayerEditTest, TheCopyReplacesABackPageImageAndGivesItsUseBack) {
    auto edited = MakeNode(MakePage(m_image));
    auto other = MakeNode(MakePage(m_image));
    const std::string wideMask = Write("widemask.png", MakeImage(20, 1, kFormat8Bit, [](int x, int) { return 8u * x; }));
    const std::shared_ptr<ILayer> back = edited->PrepareBackPage();
    back->SetSurface(m_manager->GetSurface(m_wide));
    back->SetMask(m_manager->GetMask(wideMask));
    const std::shared_ptr<ISurface> backImage = back->GetSurface(), backMask = back->GetMask();
    ASSERT_TRUE(backImage && backMask);

    std::string result;
    edited->Edit(result, kNegative);
    EXPECT_EQ(result, "");
    EXPECT_EQ(back->GetSurface(), edited->GetSurface());
    EXPECT_EQ(m_manager->GetUseCount(backImage.get()), 0);
    EXPECT_EQ(m_manager->GetUseCount(backMask.get()), 0);
    edited.reset();
    other.reset();
    EXPECT_TRUE(m_manager->GetLiveSurfaces().empty());
}

TEST_F(VelmoraLayerEditTest, TheSoleUserEditsInPlaceAndTheImageLeavesTheCache) {
    auto node = MakeNode(MakePage(m_image));
    const std::shared_ptr<ISurface> image = node->GetSurface();
    std::string result;
    node->Edit(result, kNegative);
    EXPECT_EQ(result, "");
    EXPECT_EQ(node->GetSurface(), image);
    EXPECT_EQ(PixelBytes(*image), Negated(FilePixels(m_image)));
    EXPECT_EQ(m_manager->GetUseCount(image.get()), 0);
    EXPECT_TRUE(m_manager->GetLiveSurfaces().empty());
    EXPECT_TRUE(m_manager->GetCachedSurfaces().empty());

    // The next user of the name gets the file's pixels, and a second edit changes the node's own image again.
    auto reloaded = MakeNode(MakePage(m_image));
    EXPECT_NE(reloaded->GetSurface(), image);
    EXPECT_EQ(PixelBytes(*reloaded->GetSurface()), FilePixels(m_image));
    node->Edit(result, kNegative);
    EXPECT_EQ(PixelBytes(*image), FilePixels(m_image));
    node.reset();  // gives back nothing more: the image is no longer the manager's
    EXPECT_EQ(m_manager->GetUseCount(reloaded->GetSurface().get()), 1);
}

// The software renderer redraws a layer from its pixels only when its content bit asks for it.
TEST_F(VelmoraLayerEditTest, AnEditedLayerIsDrawnAgain) {
    const CMatrix2D identity;
    auto frame = MakePage(m_image);
    auto animation = std::make_shared<CAnimationLayer>();
    animation->SetFirstFrame(frame);
    for (const std::shared_ptr<ILayer>& page : {std::shared_ptr<ILayer>(MakePage(m_image)),
                                                std::shared_ptr<ILayer>(animation)}) {
        auto node = MakeNode(page);
        for (ILayer* layer : {static_cast<ILayer*>(node.get()), static_cast<ILayer*>(frame.get())}) {
            layer->Render(identity, 1.0f);
            layer->ClearChangeFlags();
        }
        ASSERT_EQ(node->GetChangeFlags() & kChangeContent, 0u);
        std::string result;
        node->Edit(result, kNegative);
        EXPECT_NE(node->GetChangeFlags() & kChangeContent, 0u);
    }
    EXPECT_NE(frame->GetChangeFlags() & kChangeContent, 0u);
}

TEST_F(VelmoraLayerEditTest, RefusedEditsLeaveTheLayerAsItWas) {
    std::string result;
    auto empty = MakeNode(std::make_shared<CLayer>(m_renderer));
    empty->Edit(result, kNegative);
    EXPECT_EQ(result, kNoSurface);

    // An 8-bit image: the four-byte filters would run past its rows.
    auto grey = MakeNode(MakeEightBitPage(m_grey));
    const std::shared_ptr<ISurface> greyImage = grey->GetSurface();
    grey->Edit(result, kNegative);
    EXPECT_EQ(result, kNoPixels);
    EXPECT_EQ(PixelBytes(*greyImage), std::vector<uint8_t>(4, 0x33));
    EXPECT_EQ(m_manager->GetUseCount(greyImage.get()), 1);
    grey->ApplyColorFilter(result, greyImage, {{"mode", "add"}, {"color", "FFFFFF"}});
    EXPECT_EQ(result, kNoPixels);
    EXPECT_EQ(PixelBytes(*greyImage), std::vector<uint8_t>(4, 0x33));

    // A shared image whose copy cannot get its memory: the layer keeps the
    // image and its use, and the line says why.
    auto edited = MakeNode(MakePage(m_image, m_mask));
    auto other = MakeNode(MakePage(m_image));
    const std::shared_ptr<ISurface> shared = other->GetSurface();
    m_renderer->failCreate = true;
    edited->Edit(result, kNegative);
    EXPECT_EQ(result, kNoMemoryForCopy);
    EXPECT_EQ(edited->GetSurface(), shared);
    EXPECT_TRUE(edited->GetMask());
    EXPECT_EQ(PixelBytes(*shared), FilePixels(m_image));
    EXPECT_EQ(m_manager->GetUseCount(shared.get()), 2);
    edited.reset();
    other.reset();
    EXPECT_EQ(m_manager->GetUseCount(shared.get()), 0);
    EXPECT_EQ(m_manager->GetCachedSurfaces().count(m_image), 1u);
}

// A grey file shown as a picture is opaque colour, edited as any other.
TEST_F(VelmoraLayerEditTest, AGreyPictureIsEditedAsColour) {
    auto grey = MakeNode(MakePage(m_grey));
    std::string result;
    grey->Edit(result, kNegative);
    EXPECT_EQ(result, "");
    EXPECT_EQ(PixelBytes(*grey->GetSurface()), (std::vector<uint8_t>{0xCC, 0xCC, 0xCC, 0xFF, 0xCC, 0xCC, 0xCC, 0xFF,
                                                                      0xCC, 0xCC, 0xCC, 0xFF, 0xCC, 0xCC, 0xCC, 0xFF}));
}

TEST_F(VelmoraLayerEditTest, AnAnimationIsEditedFrameByFrameUntilAFrameFails) {
    const std::vector<uint8_t> original = FilePixels(m_image);
    const auto Frame = [&](const std::string& path) {
        return path.empty() ? std::make_shared<CLayer>(m_renderer) : path == m_grey ? MakeEightBitPage(path) : MakePage(path);
    };
    const std::string second = Write("b.png", MakeImage(3, 2, kFormatOpaque, [](int x, int y) { return 0xFF800000u | y << 8 | x; }));
    const std::string third = Write("c.png", MakeImage(3, 2, kFormatOpaque, [](int x, int y) { return 0xFF800000u | y << 8 | x; }));
    const struct {
        const char* what;
        std::vector<std::string> frames;  // at 0, 100, 200...; "" a frame without a surface, "end" the end marker
        const char* result;
        std::vector<bool> edited;  // per frame
    } kCases[] = {
        {"all", {m_image, second}, "", {true, true}},
        {"a frame without a surface", {m_image, "", second}, kFrameWithoutSurface, {true, false, false}},
        {"an 8-bit frame", {m_image, m_grey, second}, kFrameWithoutPixels, {true, false, false}},
        {"frames after the end marker", {m_image, "end", second}, "", {true, false, false}},
        {"one frame layer at two times", {m_image, "again", third}, "", {true, true, true}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto animation = std::make_shared<CAnimationLayer>();
        std::vector<std::shared_ptr<ILayer>> layers;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const std::string& name = c.frames[i];
            std::shared_ptr<ILayer> frame = name == "end" ? nullptr : name == "again" ? layers[0] : Frame(name);
            layers.push_back(frame);
            if (i == 0) animation->SetFirstFrame(frame);
            else animation->AddFrame(frame, static_cast<uint32_t>(100 * i));
        }
        auto node = MakeNode(animation);
        std::string result;
        node->Edit(result, kNegative);
        EXPECT_EQ(result, c.result);
        for (size_t i = 0; i < layers.size(); ++i) {
            SCOPED_TRACE(i);
            if (!layers[i] || !layers[i]->GetSurface() || layers[i]->GetSurface()->GetFormat() == kFormat8Bit) continue;
            EXPECT_EQ(PixelBytes(*layers[i]->GetSurface()), c.edited[i] ? Negated(original) : original);
        }
        node.reset();
        EXPECT_TRUE(m_manager->GetLiveSurfaces().empty());
        m_manager->RemoveAll();  // the next case starts from the files
    }
}

}  // namespace
}  // namespace velmora
