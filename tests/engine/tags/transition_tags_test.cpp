// "flip" and "trans" driven frame by frame with an injected clock and keys:
// the rule surface, the capture mode and step along the tween, and which
// transitions a click or skipping may cut short.
#include <string>

#include "display/layer.h"
#include "graphics/png_files.h"
#include "stage/stage.h"
#include "graphics/surface.h"
#include "graphics/velmora_layer.h"
#include "frame_tag_fixture.h"

namespace velmora::test {
namespace {

// Fixture on FrameTagTest whose constructor sets an 8 by 4 screen and writes the three rule images
// into the test folder, ahead of each test's own Start.
class TransitionTagTest : public FrameTagTest {
protected:
    TransitionTagTest() {
        // These sizes fix the rule surface at 8 by 4, as the first test checks, so rule.png at 4
        // by 2 repeats twice across and twice down.
        CDynamicVariables::GetInstance()->SetInt("ini.Width", 8);
        CDynamicVariables::GetInstance()->SetInt("ini.Height", 4);
        // "rule.png" a quarter of the screen, rule value 10 * x + y; "full.png"
        // the screen's size, all 7; "colour.png" not grey.
        Image("rule.png", 4, 2, kFormat8Bit, [](int x, int y) { return static_cast<uint32_t>(10 * x + y); });
        // full.png matches the screen, so its uniform 7 reaches the last pixel (7,3) with no
        // tiling.
        Image("full.png", 8, 4, kFormat8Bit, [](int, int) { return 7u; });
        // An opaque colour format rather than 8-bit, so loading it as a rule fails the greyscale
        // check.
        Image("colour.png", 4, 2, kFormatOpaque, [](int, int) { return 0xFF808080u; });
    }
    template <typename Pixel>
    void Image(const std::string& name, int width, int height, int format, Pixel pixel) {
        const auto image = MakeImage(width, height, format, pixel);
        // On a null image this records a fatal failure and returns from Image alone; the
        // constructor still writes the remaining images.
        ASSERT_NE(image, nullptr);
        WritePng(m_folder, name, *image);
    }
    CStage& Stage() { return Engine().GetStage(); }
    // A layer "a" whose back page has moved to x = 5.
    CLayerSet& MovedLayer() {
        // The lyprop below changes only the back page, so the returned layer's x stays 0 until a
        // flip shows it.
        CScriptBlock lyc("lyc", 1);
        lyc.SetAttribute("id", "a");
        lyc.SetAttribute("file", "full.png");
        Engine().ExecuteTag(lyc, false);
        Engine().GetStage().Invalidate();
        CScriptBlock lyprop("lyprop", 1);
        lyprop.SetAttribute("id", "a");
        lyprop.SetAttribute("left", "5");
        Engine().ExecuteTag(lyprop, false);
        return *Stage().GetRootLayer()->FindLayer("a");
    }
    // GetRow gives a pointer to row y of the 8-bit surface, so x must stay below the surface
    // width.
    uint8_t Rule(int x, int y) { return Stage().GetRuleSurface()->GetRow(y)[x]; }
};

TEST_F(TransitionTagTest, AQuarterSizeRuleIsTiledAndAFullSizeOneTakesItsPlace) {
    // time=0 and vague=0 end the transition at once; one Frame runs the tag and fills the rule
    // surface.
    ASSERT_TRUE(Start("[trans type=2 rule=rule.png time=0 vague=0]"));
    Frame();
    for (int y = 0; y < 4; ++y) {
        // Tiling is checked per pixel; at (5,1) x % 4 = 1 and y % 2 = 1 give 11, the rule value at
        // (1,1).
        for (int x = 0; x < 8; ++x) EXPECT_EQ(Rule(x, y), 10 * (x % 4) + y % 2) << x << "," << y;
    }
    ResetEngine();
    ASSERT_TRUE(Start("[trans type=2 rule=full.png time=0 vague=0]"));
    Frame();
    EXPECT_EQ(Rule(7, 3), 7);
    EXPECT_EQ(Stage().GetRuleSurface()->GetWidth(), 8);
}

TEST_F(TransitionTagTest, ARuleThatFailsStartsNothing) {
    const struct {
        const char* rule;
        const char* message;
    } kCases[] = {
        {"none.png", "エクスターナルトランジション用のルール画像が読み込めません。"},
        {"colour.png", "エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.rule);
        ResetEngine();
        ASSERT_TRUE(Start(std::string("[trans type=2 time=100 rule=") + c.rule + "]"));
        Frame();
        const std::string log = NewLog();
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // The done marker in the log after a single frame shows the script went past the failed
        // trans with no wait.
        EXPECT_NE(log.find("[vibrate n=\"done\"]"), std::string::npos) << "no wait";
        EXPECT_EQ(Stage().GetTransitionMode(), CStage::kNoTransition);
        EXPECT_EQ(Rule(0, 0), 0) << "the rule surface is untouched";
    }
}

TEST_F(TransitionTagTest, ACrossFadeRaisesTheCaptureLayerAlongItsTween) {
    ASSERT_TRUE(Start("[trans type=1 time=100]"));
    Frame();  // runs the tag; the tween starts at the next update
    EXPECT_EQ(Status(), kStateTransition);
    EXPECT_EQ(Stage().GetTransitionMode(), CStage::kCrossFade);
    EXPECT_EQ(Stage().GetTransitionLayer()->GetAlpha(), 0.0f);
    // This frame only starts the tween; five more reach half of time=100, so each frame moves the
    // clock about 10 ms.
    Frame();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_NEAR(Stage().GetTransitionLayer()->GetAlpha(), 0.5f, 0.01f);
    EXPECT_FALSE(WentOn());
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Stage().GetTransitionMode(), CStage::kNoTransition);
    EXPECT_TRUE(WentOn());
}

TEST_F(TransitionTagTest, ARuleTransitionStepsFromMinusVagueTo255PlusVague) {
    ASSERT_TRUE(Start("[trans type=2 rule=rule.png time=100 vague=20 input=0]"));
    Frame();
    // input=0 gives kStateWait, not kStateTransition, matching the table below where input=0 can
    // never be cut short.
    EXPECT_EQ(Status(), kStateWait);
    EXPECT_EQ(Stage().GetTransitionMode(), CStage::kRuleTransition);
    EXPECT_EQ(Stage().GetTransitionVague(), 20);
    EXPECT_EQ(Stage().GetTransitionStep(), -20);
    Frame();
    for (int i = 0; i < 5; ++i) Frame();
    // The step runs over -20 to 275, a span of 295; half of it is -20 + 147.5, about 127.
    EXPECT_NEAR(Stage().GetTransitionStep(), 127, 1);  // half of -20 .. 275
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Stage().GetTransitionMode(), CStage::kNoTransition);
    EXPECT_TRUE(WentOn());
}

// The stage and its capture layer are the engine's: a running transition's
// tween holds neither (the registry of tweens outlives the engine), so that
// while it runs they have the owners they have once it is over.
TEST_F(TransitionTagTest, ARunningTransitionHoldsNeitherTheStageNorItsCapture) {
    for (const char* trans : {"[trans type=1 time=100]", "[trans type=2 rule=rule.png time=100 vague=0]"}) {
        SCOPED_TRACE(trans);
        ResetEngine();
        ASSERT_TRUE(Start(trans));
        const std::shared_ptr<CStage> stage = Engine().GetLuaGraphics().stage;
        const std::shared_ptr<ILayer> capture = Stage().GetTransitionLayer();
        Frame();
        Frame();
        ASSERT_NE(Stage().GetTransitionMode(), CStage::kNoTransition);
        // Counts are taken while the tween runs and compared after it ends; equal counts mean the
        // tween added no owner of either object.
        const long stageOwners = stage.use_count(), captureOwners = capture.use_count();
        for (int i = 0; i < 12; ++i) Frame();
        ASSERT_EQ(Stage().GetTransitionMode(), CStage::kNoTransition);
        EXPECT_EQ(stageOwners, stage.use_count());
        EXPECT_EQ(captureOwners, capture.use_count());
    }
}

TEST_F(TransitionTagTest, WhatMayCutATransitionShort) {
    const struct {
        const char* input;
        bool skipping;
        // Empty and input=1 are cut by Enter; input=0 is never cut; input=2 is cut only by
        // skipping.
        bool cut;  // by Enter, or by skipping alone
    } kCases[] = {
        {"", false, true},      {"input=1", false, true}, {"input=0", false, false},
        {"input=0", true, false}, {"input=2", false, false}, {"input=2", true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.input) + (c.skipping ? " skipping" : ""));
        ResetEngine();
        ASSERT_TRUE(Start(std::string("[trans type=1 time=100000 ") + c.input + "]"));
        // The key is pressed before the first frame, so skipping is already on when the tag runs.
        if (c.skipping) Engine().GetInput().DispatchKey(kControl, true);  // held: control skip
        Frame();
        // kStateTransition marks a transition that may be cut short; one that may not is a plain
        // wait.
        EXPECT_EQ(Status(), c.cut ? kStateTransition : kStateWait);
        // Enter is tapped only without skipping, so in a skipping case a cut comes from the held
        // control key alone.
        if (!c.skipping) Tap(kEnter);
        Frame();
        Frame();
        EXPECT_EQ(WentOn(), c.cut);
        EXPECT_EQ(Variables().GetInt("s.clickskip"), c.cut ? 1 : 0);
        EXPECT_EQ(Stage().GetTransitionMode(), c.cut ? CStage::kNoTransition : CStage::kCrossFade);
    }
}

TEST_F(TransitionTagTest, TypeZeroFlipsAndWaitsOneFrameWithoutReadingInput) {
    // input=2 with no skipping would never be cut, yet type 0 still ends after its one frame.
    ASSERT_TRUE(Start("[trans type=0 input=2]"));
    Frame();
    EXPECT_EQ(Status(), kStateWait);
    EXPECT_FALSE(WentOn());
    Frame();
    EXPECT_TRUE(WentOn());
}

TEST_F(TransitionTagTest, NoTypeOrAnUnknownOneDoesNothing) {
    // A missing type and type 3 alike let the script go on in the same frame.
    for (const char* tag : {"[trans time=100]", "[trans type=3 time=100]"}) {
        SCOPED_TRACE(tag);
        ResetEngine();
        ASSERT_TRUE(Start(tag));
        Frame();
        EXPECT_TRUE(WentOn());
        EXPECT_EQ(Stage().GetTransitionMode(), CStage::kNoTransition);
    }
}

TEST_F(TransitionTagTest, FlipShowsTheBackPage) {
    ASSERT_TRUE(Start(""));
    CLayerSet& layer = MovedLayer();
    ASSERT_EQ(layer.GetX(), 0.0f);
    // flip shows the back page, so the x set by lyprop moves from 0 to 5.
    Engine().ExecuteTag(CScriptBlock("flip", 1), false);
    EXPECT_EQ(layer.GetX(), 5.0f);
}

TEST_F(TransitionTagTest, DuringADebugSkipFlipAndTransDoNothing) {
    ASSERT_TRUE(Start(""));
    // With a debug skip target set, flip and every trans type run through ExecuteTag and leave the
    // status at kStateRun.
    Engine().SetDebugSkipTarget(100);
    CLayerSet& layer = MovedLayer();
    ASSERT_EQ(layer.GetX(), 0.0f);
    Engine().ExecuteTag(CScriptBlock("flip", 1), false);
    EXPECT_EQ(layer.GetX(), 0.0f);
    for (const char* type : {"0", "1", "2"}) {
        CScriptBlock trans("trans", 1);
        trans.SetAttribute("type", type);
        trans.SetAttribute("rule", "rule.png");
        Engine().ExecuteTag(trans, false);
        EXPECT_EQ(Status(), kStateRun) << type;
        EXPECT_EQ(Stage().GetTransitionMode(), CStage::kNoTransition) << type;
    }
    EXPECT_EQ(layer.GetX(), 0.0f);
}

TEST_F(TransitionTagTest, AReplayedTransitionDoesNotWait) {
    ASSERT_TRUE(Start(""));
    Engine().GetCaret().m_status = kStateLoading;
    CScriptBlock trans("trans", 1);
    trans.SetAttribute("type", "1");
    // The true argument runs the tag as a replay; the hand-set kStateLoading stays, so a replayed
    // trans sets no wait.
    Engine().ExecuteTag(trans, true);
    EXPECT_EQ(Status(), kStateLoading);
}

}  // namespace
}  // namespace velmora::test
