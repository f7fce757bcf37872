// Transitions and captures drawn headless and read back at chosen pixels: a
// cross-fade, a rule-image transition, their end, and the scaled capture.
#include "stage/stage_fixture.h"

namespace velmora {
namespace {

constexpr uint32_t kRed = 0xFF0000u, kBlue = 0x0000FFu;

class StageTransitionTest : public StageTest {
protected:
    // Red on the screen, blue prepared on the root layer's back page.
    CStage& RedThenBlue(int size) {
        CStage& stage = MakeStage(size, size, size, size);
        stage.GetRootLayer()->SetChild("bg", ImageOf(Filled(size, size, kFormatOpaque, 0xFF000000u | kRed)));
        stage.GetRootLayer()->Flip();
        Frame();
        stage.GetRootLayer()->SetChild("bg", ImageOf(Filled(size, size, kFormatOpaque, 0xFF000000u | kBlue)));
        return stage;
    }
};

TEST_F(StageTransitionTest, CrossFadeShowsTheBackPageThroughTheTransitionLayersAlpha) {
    CStage& stage = RedThenBlue(8);
    EXPECT_TRUE(Near(ScreenPixel(3, 3), kRed));
    stage.SetTransitionMode(CStage::kCrossFade);
    const std::shared_ptr<ILayer>& fade = stage.GetTransitionLayer();
    fade->SetAlpha(0.0f);
    Frame();
    EXPECT_TRUE(Near(ScreenPixel(3, 3), kRed));
    fade->SetAlpha(0.5f);
    Frame();
    EXPECT_TRUE(Near(ScreenPixel(3, 3), 0x800080u));
    fade->SetAlpha(1.0f);
    Frame();
    EXPECT_TRUE(Near(ScreenPixel(0, 7), kBlue));
    stage.Invalidate();  // the flip makes the blue page current
    EXPECT_EQ(stage.GetTransitionMode(), CStage::kNoTransition);
    fade->SetAlpha(0.0f);  // no longer drawn at all
    Frame();
    EXPECT_TRUE(Near(ScreenPixel(3, 3), kBlue));
}

TEST_F(StageTransitionTest, RuleTransitionRevealsTheBackPageWhereTheRuleIsBelowTheStep) {
    CStage& stage = RedThenBlue(8);
    ISurface& rule = *stage.GetRuleSurface();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) rule.GetRow(y)[x] = static_cast<uint8_t>(x * 32);  // 0, 32, ... 224 across
    }
    stage.SetTransitionMode(CStage::kRuleTransition);
    stage.SetTransitionVague(32);
    stage.SetTransitionStep(-32);  // the start: nothing of the back page yet
    Frame();
    EXPECT_TRUE(Near(ScreenPixel(0, 0), kRed));
    stage.SetTransitionStep(100);  // rule values up to 68 show the back page, from 132 the current page
    Frame();
    EXPECT_TRUE(Near(ScreenPixel(2, 4), kBlue));
    EXPECT_TRUE(Near(ScreenPixel(5, 4), kRed));
    EXPECT_TRUE(Near(ScreenPixel(3, 4), 0x6F0090u));  // 96 lies inside the vague band: alpha 144
    stage.SetTransitionStep(287);  // the end: vague + 255
    Frame();
    EXPECT_TRUE(Near(ScreenPixel(7, 7), kBlue));
    stage.Invalidate();
    EXPECT_EQ(stage.GetTransitionLayer()->GetMask(), nullptr);
    int vague = 0, step = 0;
    stage.GetTransitionLayer()->GetMaskTransition(vague, step);
    EXPECT_EQ(vague, -1);
    Frame();
    EXPECT_TRUE(Near(ScreenPixel(7, 0), kBlue));
}

TEST_F(StageTransitionTest, CaptureScaledLeavesTheBarsOut) {
    CStage& stage = MakeStage(24, 8, 12, 8);  // margin 6 on either side
    EXPECT_EQ(stage.CaptureScaled(12, 8), nullptr);  // no screen copy taken yet
    auto scene = Filled(12, 8, kFormatOpaque, 0xFF000000u | kBlue);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 6; ++x) reinterpret_cast<uint32_t*>(scene->GetRow(y))[x] = 0xFF000000u | kRed;
    }
    stage.GetRootLayer()->SetChild("bg", ImageOf(scene));
    stage.GetRootLayer()->Flip();
    Frame();
    // What the screen-copy tag does.
    m_renderer->CaptureBackBuffer(stage.GetScreenCopy());
    stage.SetScreenCopyMargins(stage.GetMarginX(), stage.GetMarginY());
    const std::shared_ptr<CSurface> copy = stage.CaptureScaled(12, 8);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetWidth(), 12);
    EXPECT_TRUE(Near(copy->GetPixel(IntPoint(0, 0)), kRed));
    EXPECT_TRUE(Near(copy->GetPixel(IntPoint(5, 7)), kRed));
    EXPECT_TRUE(Near(copy->GetPixel(IntPoint(6, 0)), kBlue));
    EXPECT_TRUE(Near(copy->GetPixel(IntPoint(11, 7)), kBlue));
    EXPECT_EQ(stage.CaptureScaled(0, 8), nullptr);
}

// A cut screen has negative margins: the copy is the screen itself and is
// never sampled above or left of its first row and column.
TEST_F(StageTransitionTest, CaptureScaledOfACutScreenTakesTheWholeCopy) {
    CStage& stage = MakeStage(12, 8, 12, 8);
    CSurface& shot = *stage.GetScreenCopy();
    ASSERT_FALSE(shot.Create(12, 8, kFormatOpaque, 0));
    shot.Fill(0xFF000000u | kBlue);
    for (int x = 0; x < 12; ++x) reinterpret_cast<uint32_t*>(shot.GetRow(1))[x] = 0xFF000000u | kRed;
    stage.SetScreenCopyMargins(0.0f, -2.0f);
    const std::shared_ptr<CSurface> copy = stage.CaptureScaled(12, 8);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(Near(copy->GetPixel(IntPoint(4, 0)), kBlue));
    EXPECT_TRUE(Near(copy->GetPixel(IntPoint(4, 1)), kRed));
    EXPECT_TRUE(Near(copy->GetPixel(IntPoint(4, 2)), kBlue));
}

}  // namespace
}  // namespace velmora
