// The wait tags with the frame clock and the keys driven by hand: clicks
// during a reveal, reveals while skipping, timed waits across the wrap of the
// millisecond clock, and waits a load replays.
#include <filesystem>
#include <string>

#include "frame_tag_fixture.h"
#include "stage/stage.h"
#include "text/font_renderer.h"
#include "text/glyph_cache.h"

namespace velmora::test {
namespace {

class WaitTagsTest : public FrameTagTest {
protected:
    ~WaitTagsTest() override {
        m_engine.reset();
        CGlyphCache::GetMap().clear();
        CFontRenderer::s_atlases.clear();
    }
    // Three glyphs of the fixture face that fade in over a second, then script.
    bool StartRevealing(const std::string& script) {
        std::filesystem::copy_file(std::string(VELMORA_FIXTURES) + "/text/metrics.ttf",
                                   m_folder.Path() + "/metrics.ttf", std::filesystem::copy_options::overwrite_existing);
        return Start("[fontdefault face=metrics.ttf rubyface=metrics.ttf]\n[fontinit]\n"
                     "[scetween mode=add type=in param=alpha diff=-255 time=1000]\n[print data=あああ]\n" +
                     script);
    }
    bool Revealed() { return Engine().GetStage().GetCurrentTextLayer()->AreInTweensFinished(); }
    // Taps Enter and runs the two frames that see it.
    void Click() {
        Tap(kEnter);
        Frame();
        Frame();
    }
};

TEST_F(WaitTagsTest, TheFirstClickCompletesTheRevealAndTheSecondEndsTheWait) {
    ASSERT_TRUE(StartRevealing("@"));
    Frame();
    ASSERT_EQ(Status(), kStateClickWait);
    EXPECT_FALSE(Revealed());
    Click();
    EXPECT_TRUE(Revealed());
    EXPECT_EQ(Variables().GetInt("s.clickskip"), 1);
    EXPECT_FALSE(WentOn());
    Click();
    EXPECT_TRUE(WentOn());
}

TEST_F(WaitTagsTest, SkippingRevealsAtOnceButAScenarioWaitStillPlaysTheReveal) {
    for (const char* wait : {"@", "[wait time=0]", "[wait scenario=1]"}) {
        SCOPED_TRACE(wait);
        ResetEngine();
        ASSERT_TRUE(StartRevealing(wait));
        Engine().GetInput().DispatchKey(kControl, true);  // held: control skip
        Frame();
        Frame();
        const bool scenario = std::string(wait).find("scenario") != std::string::npos;
        EXPECT_EQ(Revealed(), !scenario);
        EXPECT_EQ(WentOn(), !scenario);
        EXPECT_EQ(Variables().GetInt("s.clickskip"), 0);
    }
}

TEST_F(WaitTagsTest, ATimedWaitAcrossTheClocksWrapLastsItsTime) {
    for (uint32_t start : {0xFFFFFE00u, 0xFFFFFFF6u, 0xFFFFFD00u}) {
        SCOPED_TRACE(start);
        ResetEngine();
        ASSERT_TRUE(Start("[wait time=500]"));
        m_now = start - 10;
        Frame();  // the wait begins at start
        ASSERT_EQ(Status(), kStateWait);
        while (m_now - start < 500) {
            Frame();
            ASSERT_FALSE(WentOn()) << "ended after " << (m_now - start) << " ms";
        }
        Frame();
        EXPECT_TRUE(WentOn());
    }
}

TEST_F(WaitTagsTest, AReplayedWaitLeavesNoStateBehind) {
    ASSERT_TRUE(Start("[stop]"));
    Engine().GetCaret().m_status = kStateLoading;
    for (const char* name : {"@", "wait"}) {
        CScriptBlock tag(name, 1);
        tag.SetAttribute("time", "100");
        Engine().ExecuteTag(tag, true);
        EXPECT_EQ(Status(), kStateLoading);
        EXPECT_FALSE(Engine().GetCaret().m_hasDeadline);
        EXPECT_FALSE(Engine().GetCaret().IsWaitingOnCondition());
    }
}

TEST_F(WaitTagsTest, AutoModeEndsAClickWaitAfterItsDelayEvenAcrossTheWrap) {
    ASSERT_TRUE(Start("[automode]\n@"));
    Variables().SetInt("s.automodewait", 200);
    m_now = 0xFFFFFF00u;
    Frame();
    ASSERT_EQ(Status(), kStateClickWait);
    Engine().SetAutoMode(true, false);
    Frame();  // the reveal is over: the delay starts
    const uint32_t from = m_now;
    while (m_now - from < 200) {
        Frame();
        ASSERT_FALSE(WentOn()) << (m_now - from);
    }
    Frame();
    EXPECT_TRUE(WentOn());
}

}  // namespace
}  // namespace velmora::test
