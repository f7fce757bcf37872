// The stage's image scaling on a recording GPU device: the surfaces it keeps,
// the sharpness switch, and the dispatches each frame makes; and that the
// software renderer and low feature levels never scale.
#include "graphics/fake_gpu_renderer.h"
#include "graphics/gpu_surface.h"
#include "graphics/stage/stage_fixture.h"

namespace velmora {
namespace {

// Fixture for stages drawn by a fake GPU renderer whose context records each compute dispatch, so
// a test can check which scaling passes a frame issues.
class StageScalingTest : public StageTest {
protected:
    // The window size and feature level go only to the fake GPU renderer; with the default level
    // scaling is set up, with 0xA100 it is not.
    CStage& MakeGpuStage(int windowWidth, int windowHeight, int logicalWidth, int logicalHeight, int level = 0xB000,
                         bool sideCut = false) {
        MakeStage(1, 1, logicalWidth, logicalHeight, sideCut);  // the settings; this stage is replaced
        // The first stage is destroyed before the second is built, so the two never exist at once.
        m_stage.reset();
        m_gpu = std::make_shared<CFakeGpuRenderer>(windowWidth, windowHeight, level);
        m_stage = std::make_unique<CStage>(nullptr, m_gpu);
        return *m_stage;
    }

    // The list is never cleared between frames, so counts add up: three dispatches after one
    // frame, six after two.
    std::vector<CFakeContext::SDispatch>& Dispatches() { return m_gpu->m_context->m_dispatches; }

    std::shared_ptr<CFakeGpuRenderer> m_gpu;
};

TEST_F(StageScalingTest, ScalesTheSceneDrawnAtTheLogicalSizeIntoTheWindow) {
    CStage& stage = MakeGpuStage(1920, 1080, 800, 600);
    const std::shared_ptr<ISurface>& source = stage.GetScalingSource();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetWidth(), 800);
    EXPECT_EQ(source->GetHeight(), 600);
    EXPECT_EQ(source->GetFormat(), kFormatOpaque);
    EXPECT_EQ(source->GetFlags(), kSurfaceRenderTarget | kSurfaceUnorderedRgba);
    const std::shared_ptr<ISurface> output = stage.GetScalingOutputLayer()->GetSurface();

    Frame();
    EXPECT_TRUE(Dispatches().empty());  // off until a sharpness is given
    ASSERT_FALSE(stage.SetSharpness(0.5f));
    // With scaling on, the scene is drawn unscaled into the 800 by 600 source, and only the
    // dispatch enlarges it.
    EXPECT_TRUE(stage.GetRenderMatrix().IsNearlyEqual(CMatrix2D()));
    Frame();
    ASSERT_EQ(Dispatches().size(), 1u);
    // The output is 1440 by 1080 (800 by 600 at scale 1.8); the expected 45 by 45 groups match one
    // group per 32 by 24 output pixels, as do the counts in the large-factor test.
    EXPECT_EQ(Dispatches()[0].x, 45u);
    EXPECT_EQ(Dispatches()[0].y, 45u);
    EXPECT_EQ(Dispatches()[0].config.sharpness, 0.5f);
    EXPECT_EQ(Dispatches()[0].input, TextureOf(*source));
    EXPECT_EQ(Dispatches()[0].output, TextureOf(*output));
    EXPECT_EQ(m_gpu->GetRenderTarget(), nullptr);  // the frame ends on the back buffer

    // A new layout keeps the scene unscaled while scaling is on.
    stage.UpdateLayout();
    EXPECT_TRUE(stage.GetRenderMatrix().IsNearlyEqual(CMatrix2D()));
    ASSERT_FALSE(stage.SetSharpness(-1.0f));
    // Switching off with a negative sharpness puts the letterbox scaling back into the render
    // matrix, so the next frame adds no dispatch.
    EXPECT_TRUE(stage.GetRenderMatrix().IsNearlyEqual(stage.GetLayoutMatrix()));
    Frame();
    EXPECT_EQ(Dispatches().size(), 1u);
}

TEST_F(StageScalingTest, TheOutputCoversTheLetterboxedScreen) {
    // For 1000 by 700 from 640 by 480 the scale is 700/480, about 1.458; the width 933.33 rounds
    // up to 934, while the x offset keeps the exact margin (1000 - 933.33) / 2 = 33.333. Side cut
    // takes the larger scale 2.4, so 1440 rows overhang by 180 at top and bottom.
    const struct {
        const char* name;
        int windowWidth, windowHeight, logicalWidth, logicalHeight;
        bool sideCut;
        int width, height;  // of the output
        float x, y;         // where the output layer puts it
    } kCases[] = {
        {"bars left and right", 1920, 1080, 800, 600, false, 1440, 1080, 240, 0},
        {"bars top and bottom", 800, 800, 400, 300, false, 800, 600, 0, 100},
        {"side cut", 1920, 1080, 800, 600, true, 1920, 1440, 0, -180},
        {"same shape", 1600, 1200, 800, 600, false, 1600, 1200, 0, 0},
        {"a scale that is no simple fraction", 1000, 700, 640, 480, false, 934, 700, 33.3333f, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CStage& stage = MakeGpuStage(c.windowWidth, c.windowHeight, c.logicalWidth, c.logicalHeight, 0xB000, c.sideCut);
        const std::shared_ptr<ISurface> output = stage.GetScalingOutputLayer()->GetSurface();
        EXPECT_EQ(output->GetWidth(), c.width);
        EXPECT_EQ(output->GetHeight(), c.height);
        EXPECT_EQ(output->GetFormat(), kFormatOpaque);
        EXPECT_EQ(output->GetFlags(), kSurfaceRenderTarget | kSurfaceUnorderedRgba);
        const FloatPoint corner = stage.GetScalingLayerMatrix().TransformPoint(0, 0);
        EXPECT_NEAR(corner.GetX(), c.x, 1e-3);
        EXPECT_NEAR(corner.GetY(), c.y, 1e-3);
        EXPECT_FLOAT_EQ(stage.GetScalingLayerMatrix()[0], 1.0f);  // a translation only
    }
}

TEST_F(StageScalingTest, LargeFactorsKeepTheirIntermediatesFromFrameToFrame) {
    CStage& stage = MakeGpuStage(3840, 2160, 640, 360);
    ASSERT_FALSE(stage.SetSharpness(0.25f));
    Frame();
    // From 640 by 360 to 3840 by 2160 the scene passes through 1280 by 720 and 2560 by 1440; only
    // the last dispatch, into the output, uses the sharpness, and the doubling steps use 0.
    ASSERT_EQ(Dispatches().size(), 3u);
    const uint32_t kGroups[3][2] = {{40, 30}, {80, 60}, {120, 90}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Dispatches()[i].x, kGroups[i][0]) << i;
        EXPECT_EQ(Dispatches()[i].y, kGroups[i][1]) << i;
        EXPECT_EQ(Dispatches()[i].config.sharpness, i == 2 ? 0.25f : 0.0f) << i;
    }
    // The chain lists the intermediates largest first.
    const std::vector<std::shared_ptr<ISurface>> chain = stage.GetScalingChain();
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0]->GetWidth(), 2560);
    EXPECT_EQ(chain[0]->GetHeight(), 1440);
    EXPECT_EQ(chain[1]->GetWidth(), 1280);
    EXPECT_EQ(chain[1]->GetHeight(), 720);
    const size_t textures = m_gpu->m_device->m_textures.size();
    stage.RequestRedraw();  // the scene is still: the next frame is drawn only when asked
    Frame();
    EXPECT_EQ(Dispatches().size(), 6u);
    EXPECT_EQ(stage.GetScalingChain(), chain);
    // The second frame reuses the same intermediates and creates no new textures.
    EXPECT_EQ(m_gpu->m_device->m_textures.size(), textures);
}

TEST_F(StageScalingTest, AWindowSmallerThanTheLogicalScreenNeverScales) {
    CStage& stage = MakeGpuStage(640, 480, 800, 600);
    // The sharpness is accepted and stored, but with a window smaller than the logical screen the
    // render matrix stays the layout matrix, no pass runs and the output surface stays empty.
    ASSERT_FALSE(stage.SetSharpness(1.0f));  // set up, and stored
    EXPECT_EQ(stage.GetSharpness(), 1.0f);
    EXPECT_TRUE(stage.GetRenderMatrix().IsNearlyEqual(stage.GetLayoutMatrix()));
    Frame();
    Frame();
    EXPECT_TRUE(Dispatches().empty());
    EXPECT_EQ(stage.GetScalingOutputLayer()->GetSurface()->GetWidth(), 0);
}

TEST_F(StageScalingTest, LowFeatureLevelsAndTheSoftwareRendererFailSilently) {
    for (const bool software : {false, true}) {
        SCOPED_TRACE(software ? "software" : "feature level 10_1");
        CStage& stage = software ? MakeStage(1920, 1080, 800, 600) : MakeGpuStage(1920, 1080, 800, 600, 0xA100);
        EXPECT_FALSE(stage.GetScalingSource());
        EXPECT_FALSE(stage.GetScalingOutputLayer());
        const CMatrix2D layout = stage.GetRenderMatrix();
        testing::internal::CaptureStderr();
        // SetSharpness returns true for failure here, prints nothing, and leaves the sharpness at
        // -1 and the render matrix as it was; a negative value is still accepted and stored.
        EXPECT_TRUE(stage.SetSharpness(0.5f));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(stage.GetSharpness(), -1.0f);
        EXPECT_TRUE(stage.GetRenderMatrix().IsNearlyEqual(layout));
        EXPECT_FALSE(stage.SetSharpness(-2.0f));  // switching off always works
        EXPECT_EQ(stage.GetSharpness(), -2.0f);
        Frame();
    }
}

}  // namespace
}  // namespace velmora
