// The letterbox layout: scale, margins, bars, the layout matrix and the
// mouse mapping for the shapes of window and logical screen that matter.
#include "display/layer.h"
#include "graphics/stage/stage_fixture.h"

namespace velmora {
namespace {

TEST_F(StageTest, LayoutFitsTheLogicalScreenIntoTheWindow) {
    const struct {
        const char* name;
        int rendererWidth, rendererHeight, logicalWidth, logicalHeight;
        bool sideCut;
        float scale, marginX, marginY;
        bool bars;
        int barWidth, barHeight, secondBarX, secondBarY;
        int windowX, windowY;    // a pointer position on the window
        float logicalX, logicalY;  // where it lands on the logical screen
    } kCases[] = {
        {"same size", 800, 600, 800, 600, false, 1.0f, 0, 0, false, 0, 0, 0, 0, 10, 20, 10, 20},
        {"bars left and right", 1920, 1080, 800, 600, false, 1.8f, 240, 0, true, 240, 1080, 1680, 0, 240, 0, 0, 0},
        {"side cut", 1920, 1080, 800, 600, true, 2.4f, 0, -180, false, 0, 0, 0, 0, 0, 0, 0, 75},
        {"bars top and bottom", 800, 800, 800, 600, false, 1.0f, 0, 100, true, 800, 100, 0, 700, 400, 100, 400, 0},
        {"same shape, larger", 1600, 1200, 800, 600, false, 2.0f, 0, 0, false, 0, 0, 0, 0, 800, 600, 400, 300},
        {"half-pixel margin", 801, 600, 800, 600, false, 1.0f, 0.5f, 0, true, 1, 600, 800, 0, 0, 0, -0.5f, 0},
        {"margin 2.5 rounds up", 805, 600, 800, 600, false, 1.0f, 2.5f, 0, true, 3, 600, 802, 0, 0, 0, -2.5f, 0},
        {"margin below half a pixel", 601, 401, 300, 200, false, 601.0f / 300.0f, 0, 1.0f / 6, false, 0, 0, 0, 0, 0,
         0, 0, -1.0f / 6 * 300 / 601},
        // No back buffer: nothing to fit, and no division by zero.
        {"empty back buffer", 0, 0, 800, 600, false, 1.0f, 0, 0, false, 0, 0, 0, 0, 5, 5, 5, 5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CStage& stage = MakeStage(c.rendererWidth, c.rendererHeight, c.logicalWidth, c.logicalHeight, c.sideCut);
        EXPECT_FLOAT_EQ(stage.GetScale(), c.scale);
        EXPECT_NEAR(stage.GetMarginX(), c.marginX, 1e-4);
        EXPECT_NEAR(stage.GetMarginY(), c.marginY, 1e-4);
        EXPECT_EQ(stage.GetSideLayer(0)->GetVisible(), c.bars);
        EXPECT_EQ(stage.GetSideLayer(1)->GetVisible(), c.bars);
        if (c.bars) {
            EXPECT_EQ(stage.GetSideSurface()->GetWidth(), c.barWidth);
            EXPECT_EQ(stage.GetSideSurface()->GetHeight(), c.barHeight);
            EXPECT_EQ(stage.GetSideLayer(1)->GetX(), c.secondBarX);
            EXPECT_EQ(stage.GetSideLayer(1)->GetY(), c.secondBarY);
            EXPECT_EQ(stage.GetSideLayer(0)->GetX(), 0);
        }
        // The logical screen's corners land at the margins.
        const FloatPoint corner = stage.GetLayoutMatrix().TransformPoint(c.logicalWidth, c.logicalHeight);
        EXPECT_NEAR(corner.GetX(), c.marginX + c.logicalWidth * c.scale, 1e-3);
        EXPECT_NEAR(corner.GetY(), c.marginY + c.logicalHeight * c.scale, 1e-3);
        m_input.SetMousePosition(IntPoint(c.windowX, c.windowY));
        EXPECT_NEAR(m_input.GetMousePosition().GetX(), c.logicalX, 1e-3);
        EXPECT_NEAR(m_input.GetMousePosition().GetY(), c.logicalY, 1e-3);
    }
}

TEST_F(StageTest, MissingLogicalSizeTakesTheRenderersSize) {
    CStage& stage = MakeStage(640, 480, 0, 0);
    EXPECT_EQ(stage.GetWidth(), 640);
    EXPECT_EQ(stage.GetHeight(), 480);
    EXPECT_FLOAT_EQ(stage.GetScale(), 1.0f);
    // The transition and rule surfaces follow the logical size; the rule is 8-bit.
    EXPECT_EQ(stage.GetTransitionLayer()->GetSurface()->GetWidth(), 640);
    EXPECT_EQ(stage.GetRuleSurface()->GetHeight(), 480);
    EXPECT_EQ(stage.GetRuleSurface()->GetFormat(), kFormat8Bit);
}

// The bars are drawn black in window pixels, beside the scaled scene.
TEST_F(StageTest, BarsAreDrawnBesideTheScaledScene) {
    CStage& stage = MakeStage(40, 20, 10, 10);  // scale 2, margin x 10
    stage.GetRootLayer()->SetChild("bg", ImageOf(Filled(10, 10, kFormatOpaque, 0xFFFFFFFFu)));
    stage.GetRootLayer()->Flip();
    Frame();
    Frame();  // the first two frames clear the target; a scene with layers is not cleared after them
    m_renderer->Fill(0xFF808080u);
    stage.RequestRedraw();  // the window lost its picture
    Frame();
    EXPECT_EQ(ScreenPixel(0, 0), 0x000000u);
    EXPECT_EQ(ScreenPixel(9, 19), 0x000000u);
    EXPECT_TRUE(Near(ScreenPixel(12, 5), 0xFFFFFFu));
    EXPECT_TRUE(Near(ScreenPixel(27, 15), 0xFFFFFFu));
    EXPECT_EQ(ScreenPixel(30, 5), 0x000000u);
    EXPECT_EQ(ScreenPixel(39, 19), 0x000000u);
}

// The side picture repeats across the bars; one that cannot be read leaves them black.
TEST_F(StageTest, SidePictureIsTiledIntoTheBars) {
    const struct {
        const char* picture;
        uint32_t topLeft, secondColumn, secondRow, thirdColumn;
    } kCases[] = {
        {VELMORA_FIXTURES "/graphics/rgba_2x2.png", 0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFF0000u},
        {VELMORA_FIXTURES "/graphics/missing.png", 0, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.picture);
        CDynamicVariables::GetInstance()->SetString("ini.SidePicture", c.picture);
        ISurface& bar = *MakeStage(40, 20, 10, 10).GetSideSurface();
        EXPECT_EQ(bar.GetPixel(IntPoint(0, 0)) & 0xFFFFFFu, c.topLeft);
        EXPECT_EQ(bar.GetPixel(IntPoint(1, 0)) & 0xFFFFFFu, c.secondColumn);
        EXPECT_EQ(bar.GetPixel(IntPoint(0, 1)) & 0xFFFFFFu, c.secondRow);
        EXPECT_EQ(bar.GetPixel(IntPoint(2, 2)) & 0xFFFFFFu, c.thirdColumn);
    }
}

}  // namespace
}  // namespace velmora
