// Auto mode, the skip modes and the avoid screen: their rules, their
// "s.status." variables and their events.
#include "engine_fixture.h"

namespace velmora::test {
namespace {

class ModeTest : public EngineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(BootStopped("[m1]\n*in\n[m2]\n*out\n[m3]\n"));
    }
    // Each mode event jumps to its own label; the index tells which one ran.
    void SetEvents(CVelmora::ModeEvent in, CVelmora::ModeEvent out) {
        Engine().GetModeEvent(in) = CScriptBlock("in");
        Engine().GetModeEvent(in).SetAttribute("label", "in");
        Engine().GetModeEvent(out) = CScriptBlock("out");
        Engine().GetModeEvent(out).SetAttribute("label", "out");
    }
    int32_t Moved() {  // 1 in, 2 out, 0 neither; the script is stopped again
        const int32_t index = Engine().GetCaret().m_index;
        Engine().GetCaret() = CCaret("main.iet", 0);
        Engine().GetCaret().m_status = kStateStopped;
        return index;
    }
};

TEST_F(ModeTest, AutoModeNeedsLeaveUnlessForced) {
    SetEvents(CVelmora::kAutoModeIn, CVelmora::kAutoModeOut);
    Engine().SetAutoMode(true, false);  // a new engine does not allow auto mode
    EXPECT_FALSE(Engine().IsAutoMode());
    EXPECT_EQ(Variables().GetInt("s.status.automode"), 0);
    EXPECT_EQ(Moved(), 0);

    Engine().SetAutoMode(true, true);
    EXPECT_TRUE(Engine().IsAutoMode());
    EXPECT_EQ(Variables().GetInt("s.status.automode"), 1);
    EXPECT_EQ(Moved(), 1);
    Engine().SetAutoMode(true, true);  // no change, no event
    EXPECT_EQ(Moved(), 0);

    Engine().SetAutoMode(false, false);  // leaving needs no leave
    EXPECT_FALSE(Engine().IsAutoMode());
    EXPECT_EQ(Variables().GetInt("s.status.automode"), 0);
    EXPECT_EQ(Moved(), 2);
}

TEST_F(ModeTest, LeavingAutoModeDropsThePendingDelayButNotATimedWait) {
    Engine().SetAutoMode(true, true);
    Engine().GetCaret().m_deadline = 500;
    Engine().SetAutoMode(false, false);
    EXPECT_EQ(Engine().GetCaret().m_deadline, 0u);

    Engine().SetAutoMode(true, true);
    Engine().GetCaret().m_deadline = 500;
    Engine().GetCaret().m_timed = true;
    Engine().SetAutoMode(false, false);
    EXPECT_EQ(Engine().GetCaret().m_deadline, 500u);
}

TEST_F(ModeTest, SkipModesSetTheirStatusAndFireTheirEvents) {
    SetEvents(CVelmora::kCommandSkipIn, CVelmora::kCommandSkipOut);
    Engine().SetCommandSkip(true, false);  // skip is allowed in a new engine
    EXPECT_TRUE(Engine().IsCommandSkip());
    EXPECT_EQ(Variables().GetInt("s.status.commandskip"), 1);
    EXPECT_EQ(Moved(), 1);
    Engine().SetCommandSkip(true, false);
    EXPECT_EQ(Moved(), 0);
    Engine().SetCommandSkip(false, false);
    EXPECT_EQ(Variables().GetInt("s.status.commandskip"), 0);
    EXPECT_EQ(Moved(), 2);

    SetEvents(CVelmora::kControlSkipIn, CVelmora::kControlSkipOut);
    Engine().SetControlSkip(true);
    EXPECT_TRUE(Engine().IsControlSkip());
    EXPECT_EQ(Variables().GetInt("s.status.controlskip"), 1);
    EXPECT_EQ(Moved(), 1);
    Engine().SetControlSkip(false);
    EXPECT_EQ(Variables().GetInt("s.status.controlskip"), 0);
    EXPECT_EQ(Moved(), 2);
    EXPECT_FALSE(Engine().IsCommandSkip());  // the two skips are apart
}

TEST_F(ModeTest, AvoidScreenSetsItsStatusOnceEachWay) {
    Engine().SetAvoid(true);
    EXPECT_TRUE(Engine().IsAvoid());
    EXPECT_EQ(Variables().GetInt("s.status.avoid"), 1);
    Variables().SetInt("s.status.avoid", 7);
    Engine().SetAvoid(true);  // no change: the variable is not written again
    EXPECT_EQ(Variables().GetInt("s.status.avoid"), 7);
    Engine().SetAvoid(false);
    EXPECT_FALSE(Engine().IsAvoid());
    EXPECT_EQ(Variables().GetInt("s.status.avoid"), 0);
}

}  // namespace
}  // namespace velmora::test
