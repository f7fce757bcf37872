// The render pass's redraw policy: power saving, transitions and the first clears.
#include "stage/stage_fixture.h"

namespace velmora {
namespace {

// Frames drawn (presented) and cleared by n more frames.
struct Counts {
    int presents, clears;
};

class StageFramesTest : public StageTest {
protected:
    Counts Frames(int n) {
        const Counts before{m_renderer->m_presents, m_renderer->m_clears};
        for (int i = 0; i < n; ++i) Frame();
        return {m_renderer->m_presents - before.presents, m_renderer->m_clears - before.clears};
    }
    void AddBackground(CStage& stage) {
        stage.GetRootLayer()->SetChild("bg", ImageOf(Filled(8, 8, kFormatOpaque, 0xFF0000FFu)));
        stage.GetRootLayer()->Flip();
    }
};

TEST_F(StageFramesTest, PowerSavingDrawsOnlyAfterAChange) {
    CStage& stage = MakeStage(8, 8, 8, 8, false, 1);
    AddBackground(stage);
    EXPECT_EQ(Frames(1).presents, 1);   // the new scene's changes
    EXPECT_EQ(Frames(10).presents, 0);  // a still scene draws nothing
    stage.Invalidate();                 // a flip draws exactly one frame
    EXPECT_EQ(stage.GetPowerSaving(), CStage::kDrawOnce);
    EXPECT_EQ(Frames(10).presents, 1);
    EXPECT_EQ(stage.GetPowerSaving(), CStage::kDrawWhenChanged);
    stage.GetRootLayer()->FindLayer("bg")->SetAlpha(0.5f);  // on both pages
    EXPECT_EQ(Frames(10).presents, 1);
    // A move leaves no bit for the test once the update pass has seen it; it is still drawn once.
    stage.GetRootLayer()->FindLayer("bg")->SetX(2.0f);
    EXPECT_EQ(Frames(10).presents, 1);
}

TEST_F(StageFramesTest, OtherPowerSavingValuesDrawEveryFrameUntilAFlip) {
    CStage& stage = MakeStage(8, 8, 8, 8, false, 3);
    AddBackground(stage);
    EXPECT_EQ(Frames(5).presents, 5);
    stage.Invalidate();
    EXPECT_EQ(Frames(5).presents, 1);  // 3 became 2, then 1
    CStage& plain = MakeStage(8, 8, 8, 8, false, 0);  // replaces the first stage
    AddBackground(plain);
    plain.Invalidate();
    EXPECT_EQ(plain.GetPowerSaving(), 0);
    EXPECT_EQ(Frames(5).presents, 5);
}

TEST_F(StageFramesTest, FirstTwoFramesClearThenOnlyAnEmptyRoot) {
    MakeStage(8, 8, 8, 8);
    const Counts empty = Frames(3);
    EXPECT_EQ(empty.presents, 3);
    EXPECT_EQ(empty.clears, 3);  // an empty root page is cleared every frame
    AddBackground(MakeStage(8, 8, 8, 8));
    EXPECT_EQ(Frames(5).clears, 2);
}

TEST_F(StageFramesTest, PowerSavingDrawsEveryTransitionFrame) {
    CStage& stage = MakeStage(8, 8, 8, 8, false, 1);
    AddBackground(stage);
    Frames(1);
    stage.SetTransitionMode(CStage::kCrossFade);
    stage.GetRootLayer()->FindLayer("bg")->SetX(2.0f);
    const Counts during = Frames(3);
    EXPECT_EQ(during.presents, 3);  // power saving never skips a transition frame
    stage.Invalidate();
    EXPECT_EQ(stage.GetTransitionMode(), CStage::kNoTransition);
    EXPECT_EQ(Frames(3).presents, 1);
}

TEST_F(StageFramesTest, OverlaysAreDrawnOverTheBarsInWindowPixelsAndHiddenOnesCostNothing) {
    CStage& stage = MakeStage(16, 8, 8, 8, false, 1);  // a bar of 4 on each side
    AddBackground(stage);
    std::shared_ptr<ILayer> overlay = m_renderer->CreateLayer();
    overlay->SetSurface(Filled(2, 2, kFormatAlpha, 0xFF00FF00u));
    overlay->SetX(1.0f);  // inside the left bar: no scale, no margin
    stage.AddOverlay(this, overlay);
    EXPECT_EQ(Frames(1).presents, 1);
    EXPECT_TRUE(Near(ScreenPixel(1, 0), 0x00FF00));
    EXPECT_TRUE(Near(ScreenPixel(0, 0), 0x000000));
    EXPECT_EQ(Frames(5).presents, 0);
    overlay->SetVisible(false);
    EXPECT_EQ(Frames(5).presents, 1) << "hiding is drawn once";
    overlay->AddChangeFlags(kChangeContent);
    EXPECT_EQ(Frames(5).presents, 0) << "a hidden overlay's change shows nothing";
    overlay->SetVisible(true);
    EXPECT_EQ(Frames(5).presents, 1);
    stage.RemoveOverlay(this);
    EXPECT_EQ(Frames(5).presents, 1) << "the frame after its removal is drawn without it";
    EXPECT_TRUE(Near(ScreenPixel(1, 0), 0x000000));
}

}  // namespace
}  // namespace velmora
