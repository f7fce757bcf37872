// The wait tags with the frame clock driven by hand: timed waits across the
// wrap of the millisecond clock, and waits a load replays.
#include <string>

#include "frame_tag_fixture.h"

namespace velmora::test {
namespace {

class WaitTagsTest : public FrameTagTest {};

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
