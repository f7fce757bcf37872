// The stage on the GPU renderer, whose back buffer keeps its picture: a frame
// drawn again only where the scene changed shows what the whole scene drawn
// afresh shows, for scenes whose change leaves something behind when the
// area is taken too small; and the checking mode, which compares the two
// after every frame drawn in part, finds nothing. A renderer that takes the
// area too small shows another picture in every scene, and the checking mode
// says so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "gpu_fixture.h"
#include "graphics/png_files.h"
#include "graphics/ui_slider.h"
#include "platform/charset.h"
#include "resources/dynamic_variables.h"
#include "scoped_environment.h"
#include "text/font_renderer.h"
#include "text/glyph_cache.h"
#include "text/text_link.h"

namespace velmora {
namespace {

// Tells whether the last frame was drawn in part; when faulty, draws only the
// left half of the area a frame changed.
class CPartRecordingRenderer : public CGpuRenderer {
public:
    explicit CPartRecordingRenderer(bool faulty) : m_faulty(faulty) {}
    bool EndFrame() override { return m_drawnInPart = CGpuRenderer::EndFrame(); }
    bool m_drawnInPart = false;

protected:
    platform::D3D11_RECT FrameChangedArea(const std::vector<SGpuQuad>& shown,
                                          const std::vector<SGpuQuad>& frame) const override {
        platform::D3D11_RECT area = CGpuRenderer::FrameChangedArea(shown, frame);
        if (m_faulty) area.right -= (area.right - area.left) / 2;
        return area;
    }

private:
    const bool m_faulty;
};

// The parameter: whether the renderer takes the changed area too small.
class StageKeptFrames : public ::testing::TestWithParam<bool> {
protected:
    static constexpr int kWidth = 96, kHeight = 64;

    void SetUp() override {
        m_window = MakeTestWindow(kWidth, kHeight);
        ASSERT_TRUE(m_window);
        m_renderer = std::make_shared<CPartRecordingRenderer>(GetParam());
        ASSERT_FALSE(m_renderer->Initialize(m_window));
        CDynamicVariables::GetInstance()->SetInt("ini.Width", kWidth);
        CDynamicVariables::GetInstance()->SetInt("ini.Height", kHeight);
        m_stage = std::make_unique<CStage>(nullptr, m_renderer);
        m_stage->SetSkippedFrameReport([this] { ++m_reports; });
    }

    void TearDown() override {
        m_stage.reset();
        // The glyphs the text case drew lie on pages of this test's renderer.
        CGlyphCache::GetMap().clear();
        CFontRenderer::s_atlases.clear();
        m_renderer.reset();
        CDynamicVariables::DeleteInstance();
        if (m_window) platform::DestroyWindow(m_window);
    }

    // An image whose every pixel differs from its neighbours' (value(x, y) gives 0xAARRGGBB).
    std::shared_ptr<ISurface> Picture(int width, int height, const std::function<uint32_t(int, int)>& value) {
        std::shared_ptr<ISurface> surface = m_renderer->CreateSurface();
        EXPECT_FALSE(surface->Create(width, height, kFormatAlpha, 0));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t pixel = value(x, y);
                std::memcpy(surface->GetRow(y) + x * 4, &pixel, 4);
            }
        }
        surface->MarkDirty();
        return surface;
    }

    std::shared_ptr<CVelmoraLayer> LayerOf(const std::shared_ptr<ISurface>& surface, float x, float y) {
        return ShowingLayer(*m_stage, surface, x, y);
    }

    std::shared_ptr<CSurface> Frame() { return StageFrame(*m_stage); }

    // The pixels whose colours differ, and where the first one is.
    static int Differences(CSurface& a, CSurface& b, std::string& first) {
        int count = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t p = a.GetPixel(IntPoint(x, y)) & 0xFFFFFF, q = b.GetPixel(IntPoint(x, y)) & 0xFFFFFF;
                if (p == q || count++) continue;
                std::ostringstream where;
                where << "at " << x << ", " << y << ": " << std::hex << p << " for " << q;
                first = where.str();
            }
        }
        return count;
    }

    const ScopedEnvironment m_checking{"VELMORA_CHECK_SKIPPED_FRAMES", "1"};
    platform::HWND m_window = nullptr;
    std::shared_ptr<CPartRecordingRenderer> m_renderer;
    std::unique_ptr<CStage> m_stage;
    TempFolder m_folder;
    int m_reports = 0;  // of the checking mode
};

// A background, opaque on the left and translucent on the right, where
// the cleared target shows through: drawn over what was there instead, it
// would show something else.
uint32_t Background(int x, int y) {
    return (x < 48 ? 0xFF000000u : 0x80000000u) | uint32_t(x * 2) << 16 | uint32_t(y * 3) << 8 | 0x40u;
}

TEST_P(StageKeptFrames, AFrameDrawnWhereTheSceneChangedShowsWhatAWholeFrameShows) {
    const bool faulty = GetParam();
    // A light triangle and a dim one, each clear where the other is not: a
    // frame that drew the dim one over the light one without clearing first
    // would still show the light one's corner.
    const auto light = [](int x, int y) { return x <= y ? 0xFFF0F0F0u : 0u; };
    const auto dim = [](int x, int y) { return x >= y ? 0xFF606060u : 0u; };
    std::shared_ptr<CUISlider> slider;
    std::shared_ptr<CVelmoraLayer> group;
    const struct {
        const char* scene;
        std::function<void()> setUp;  // beside the layers, before the first frame
        std::function<void(CVelmoraLayer& root)> change;
    } kCases[] = {
        {"a click-wait glyph shows its other picture", nullptr,
         [&](CVelmoraLayer& root) { root.FindLayer("4")->SetSurface(Picture(16, 16, dim)); }},
        {"a layer moves", nullptr, [&](CVelmoraLayer& root) { root.FindLayer("1")->SetX(60.0f); }},
        {"a layer is taken away, and the page flipped as a script does", nullptr,
         [&](CVelmoraLayer& root) {
             root.SetChild("1", nullptr);
             m_stage->Invalidate();
         }},
        // The translucent window must be blended over the background once, not over itself.
        {"a layer over a translucent one changes", nullptr,
         [&](CVelmoraLayer& root) { root.FindLayer("3")->SetSurface(Picture(6, 6, dim)); }},
        {"a slider's knob moves",
         [&] {
             const auto image = [&](const char* name, int width, int height, uint32_t colour) {
                 return WritePng(m_folder, name, *MakeImage(width, height, kFormatOpaque, [=](int, int) { return colour; }));
             };
             slider = std::make_shared<CUISlider>(m_renderer, m_stage->GetImageLoaders());
             ASSERT_FALSE(slider->Init({{"x", 4.0f}, {"y", 24.0f}, {"width", int32_t{57}},
                                        {"background_path", image("track.png", 57, 4, 0xFF808080u)},
                                        {"controller_path", image("knob.png", 9, 12, 0xFFFF0000u)},
                                        {"var_min", int32_t{0}}, {"var_max", int32_t{100}}, {"var_now", int32_t{0}},
                                        {"onslide", CUISlider::SlideFunction([](int) {})}}));
             m_stage->GetWidgets()["volume"] = slider;
         },
         [&](CVelmoraLayer&) { slider->GetKnob()->SetX(40.0f); }},
        // The group's shader shows its image mirrored: a change at its left
        // shows at its right, outside the bounds of the layer that changed.
        {"a layer changes in a group drawn through a shader that reads the whole group's image",
         [&] {
             ASSERT_EQ(m_renderer->CompileShader(
                           "mirror", ImageShaderText("textureFore.Sample(samplerState, "
                                                     "float2(1.0 - input.texCoord1.x, input.texCoord1.y))")),
                       "");
             group = std::make_shared<CVelmoraLayer>(m_renderer, m_stage->GetSurfaceManager());
             group->SetChild("1", LayerOf(Picture(40, 16, Background), 0, 0));
             group->SetChild("2", LayerOf(Picture(8, 16, light), 0, 0));
             group->Flip();
             group->SetIntermediateRender(true);
             group->SetShader("mirror");
             group->SetX(24.0f);
             group->SetY(4.0f);
             m_stage->GetRootLayer()->SetChild("5", group);
             m_stage->GetRootLayer()->Flip();
         },
         [&](CVelmoraLayer&) { group->FindLayer("2")->SetSurface(Picture(8, 16, dim)); }},
        {"text appears in the message layer",
         [&] {
             m_stage->CreateTextLayerSet("", -1);
             CTextLayer::CProperty& box = m_stage->GetCurrentTextLayer()->GetProperty();
             box.width = box.height = 64.0f;
         },
         [&](CVelmoraLayer&) {
             EXPECT_EQ(m_stage->GetCurrentTextLayer()->Print(platform::Utf16ToShiftJis(u"テキ").c_str()), 2);
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.scene);
        m_reports = 0;
        CVelmoraLayer& root = *m_stage->GetRootLayer();  // layers drawn in the order of their numbers
        root.SetChild("0", LayerOf(Picture(kWidth, kHeight, Background), 0, 0));
        root.SetChild("1", LayerOf(Picture(12, 12, [](int, int) { return 0xFF2080C0u; }), 8, 6));
        root.SetChild("2", LayerOf(Picture(80, 20, [](int x, int) { return uint32_t(0x80 + x) << 24 | 0x203060u; }), 8, 40));
        root.SetChild("3", LayerOf(Picture(6, 6, light), 38, 46));  // over the translucent window
        root.SetChild("4", LayerOf(Picture(16, 16, light), 70, 8));
        root.Flip();
        if (c.setUp) c.setUp();
        m_stage->RequestRedraw();
        const std::shared_ptr<CSurface> before = Frame();

        c.change(root);
        const std::shared_ptr<CSurface> inPart = Frame();
        EXPECT_TRUE(m_renderer->m_drawnInPart);
        m_stage->RequestRedraw();
        const std::shared_ptr<CSurface> whole = Frame();
        ASSERT_FALSE(m_renderer->m_drawnInPart);

        ASSERT_EQ(inPart->GetWidth(), kWidth);
        std::string first;
        ASSERT_GT(Differences(*before, *whole, first), 0) << "the change shows nothing";
        if (faulty) {
            EXPECT_GT(Differences(*inPart, *whole, first), 0) << "the part left out shows the last frame";
            EXPECT_EQ(m_reports, 1);
        } else {
            EXPECT_EQ(Differences(*inPart, *whole, first), 0) << first;
            EXPECT_EQ(m_reports, 0);
        }
        for (const char* name : {"0", "1", "2", "3", "4", "5"}) root.SetChild(name, nullptr);
        root.Flip();
        m_stage->GetWidgets().clear();
    }
}

INSTANTIATE_TEST_SUITE_P(AreaTaken, StageKeptFrames, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "TooSmall" : "Exact"; });

}  // namespace
}  // namespace velmora
