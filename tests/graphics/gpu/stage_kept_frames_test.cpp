// The stage on the GPU renderer, whose back buffer keeps its picture: a frame
// drawn again only where the scene changed shows what the whole scene drawn
// afresh shows, for scenes whose change leaves something behind when the
// area is taken too small; and the checking mode, which compares the two
// after every frame drawn in part, finds nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "gpu_fixture.h"
#include "resources/dynamic_variables.h"
#include "scoped_environment.h"

namespace velmora {
namespace {

// Tells whether the last frame was drawn in part.
class CPartRecordingRenderer : public CGpuRenderer {
public:
    bool EndFrame() override { return m_drawnInPart = CGpuRenderer::EndFrame(); }
    bool m_drawnInPart = false;
};

class StageKeptFrames : public ::testing::Test {
protected:
    static constexpr int kWidth = 96, kHeight = 64;

    void SetUp() override {
        m_window = MakeTestWindow(kWidth, kHeight);
        ASSERT_TRUE(m_window);
        m_renderer = std::make_shared<CPartRecordingRenderer>();
        ASSERT_FALSE(m_renderer->Initialize(m_window));
        CDynamicVariables::GetInstance()->SetInt("ini.Width", kWidth);
        CDynamicVariables::GetInstance()->SetInt("ini.Height", kHeight);
        m_stage = std::make_unique<CStage>(nullptr, m_renderer);
        m_stage->SetSkippedFrameReport([this] { ++m_reports; });
    }

    void TearDown() override {
        m_stage.reset();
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

    const ScopedEnvironment m_checking{"VELMORA_CHECK_SKIPPED_FRAMES", "1"};
    platform::HWND m_window = nullptr;
    std::shared_ptr<CPartRecordingRenderer> m_renderer;
    std::unique_ptr<CStage> m_stage;
    int m_reports = 0;  // of the checking mode
};

// A background, opaque on the left and translucent on the right, where
// the cleared target shows through: drawn over what was there instead, it
// would show something else.
uint32_t Background(int x, int y) {
    return (x < 48 ? 0xFF000000u : 0x80000000u) | uint32_t(x * 2) << 16 | uint32_t(y * 3) << 8 | 0x40u;
}

TEST_F(StageKeptFrames, AFrameDrawnWhereTheSceneChangedShowsWhatAWholeFrameShows) {
    // A light triangle and a dim one, each clear where the other is not: a
    // frame that drew the dim one over the light one without clearing first
    // would still show the light one's corner.
    const auto light = [](int x, int y) { return x <= y ? 0xFFF0F0F0u : 0u; };
    const auto dim = [](int x, int y) { return x >= y ? 0xFF606060u : 0u; };
    const struct {
        const char* scene;
        std::function<void(CVelmoraLayer& root)> change;
    } kCases[] = {
        {"a click-wait glyph shows its other picture",
         [&](CVelmoraLayer& root) { root.FindLayer("4")->SetSurface(Picture(16, 16, dim)); }},
        {"a layer moves", [&](CVelmoraLayer& root) { root.FindLayer("1")->SetX(60.0f); }},
        {"a layer is taken away, and the page flipped as a script does",
         [&](CVelmoraLayer& root) {
             root.SetChild("1", nullptr);
             m_stage->Invalidate();
         }},
        // The translucent window must be blended over the background once, not over itself.
        {"a layer over a translucent one changes",
         [&](CVelmoraLayer& root) { root.FindLayer("3")->SetSurface(Picture(6, 6, dim)); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.scene);
        CVelmoraLayer& root = *m_stage->GetRootLayer();  // layers drawn in the order of their numbers
        root.SetChild("0", LayerOf(Picture(kWidth, kHeight, Background), 0, 0));
        root.SetChild("1", LayerOf(Picture(12, 12, [](int, int) { return 0xFF2080C0u; }), 8, 6));
        root.SetChild("2", LayerOf(Picture(80, 20, [](int x, int) { return uint32_t(0x80 + x) << 24 | 0x203060u; }), 8, 40));
        root.SetChild("3", LayerOf(Picture(6, 6, light), 38, 46));  // over the translucent window
        root.SetChild("4", LayerOf(Picture(16, 16, light), 70, 8));
        root.Flip();
        m_stage->RequestRedraw();
        Frame();

        c.change(root);
        const std::shared_ptr<CSurface> inPart = Frame();
        EXPECT_TRUE(m_renderer->m_drawnInPart);
        m_stage->RequestRedraw();
        const std::shared_ptr<CSurface> whole = Frame();
        ASSERT_FALSE(m_renderer->m_drawnInPart);

        ASSERT_EQ(inPart->GetWidth(), kWidth);
        int differences = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t a = inPart->GetPixel(IntPoint(x, y)) & 0xFFFFFF, b = whole->GetPixel(IntPoint(x, y)) & 0xFFFFFF;
                if (a != b && differences++ < 3) ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << a << " for " << b;
            }
        }
        EXPECT_EQ(differences, 0);
        EXPECT_EQ(m_reports, 0);
        for (const char* name : {"0", "1", "2", "3", "4"}) root.SetChild(name, nullptr);
        root.Flip();
    }
}

}  // namespace
}  // namespace velmora
