// Window buttons: the window acts unless an event takes the button; what
// the script waited for on the screen ends first; the avoid screen's rule.
#include "engine_fixture.h"

namespace velmora::test {
namespace {

constexpr int32_t kClose = 0, kMaximize = 1;

class WindowButtonTest : public EngineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(BootStopped("[m1]\n*closing\n[m2]\n*maximizing\n[m3]\n"));
    }
    static CScriptBlock Jump(const std::string& label) {
        CScriptBlock block("setonwindowbutton");
        block.SetAttribute("label", label);
        return block;
    }
};

TEST_F(WindowButtonTest, WithoutAnEventTheWindowActs) {
    Variables().SetInt("s.status.windowbutton", -1);
    EXPECT_FALSE(Engine().OnWindowButton(kClose));
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
    EXPECT_EQ(Variables().GetInt("s.status.windowbutton"), -1);
}

TEST_F(WindowButtonTest, AnEventThatMovesTheScriptTakesTheButton) {
    Engine().GetWindowButtonEvent() = Jump("closing");
    Engine().GetWindowButtonEvents()[kMaximize] = Jump("maximizing");
    EXPECT_TRUE(Engine().OnWindowButton(kClose));  // the default event
    EXPECT_EQ(Engine().GetCaret().m_index, 1);
    EXPECT_EQ(Variables().GetInt("s.status.windowbutton"), kClose);
    EXPECT_TRUE(Engine().OnWindowButton(kMaximize));  // its own event wins
    EXPECT_EQ(Engine().GetCaret().m_index, 2);
    EXPECT_EQ(Variables().GetInt("s.status.windowbutton"), kMaximize);
}

TEST_F(WindowButtonTest, AnEventThatDoesNotMoveLetsTheWindowAct) {
    Engine().GetWindowButtonEvent() = Jump("nowhere");
    EXPECT_FALSE(Engine().OnWindowButton(kClose));
    EXPECT_EQ(Variables().GetInt("s.status.windowbutton"), kClose);

    Engine().GetWindowButtonEvent() = Jump("closing");
    RunWithEngine("e:setEventFilter(function() return 2 end)");
    EXPECT_FALSE(Engine().OnWindowButton(kClose));  // Lua passes: the game closes
    RunWithEngine("e:setEventFilter(function() return 1 end)");
    EXPECT_TRUE(Engine().OnWindowButton(kClose));  // Lua took it: nothing closes, nothing moves
    EXPECT_EQ(Engine().GetCaret().m_index, 0);
}

TEST_F(WindowButtonTest, TheAvoidScreensRuleComesFirst) {
    const struct {
        int32_t mode;
        bool handled;
        bool avoidAfter;
        int32_t index;
    } kCases[] = {
        {0, true, true, 0},   // swallowed
        {1, false, true, 0},  // the window acts
        {2, true, false, 1},  // the avoid screen goes and the event runs
        {3, true, true, 1},   // the event runs under the avoid screen
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mode);
        Engine().GetCaret() = CCaret("main.iet", 0);
        Engine().GetCaret().m_status = kStateStopped;
        Engine().GetWindowButtonEvent() = Jump("closing");
        Engine().SetAvoidSettings("", c.mode);
        Engine().SetAvoid(true);
        EXPECT_EQ(Engine().OnWindowButton(kClose), c.handled);
        EXPECT_EQ(Engine().IsAvoid(), c.avoidAfter);
        EXPECT_EQ(Engine().GetCaret().m_index, c.index);
        Engine().SetAvoid(false);
    }
}

TEST_F(WindowButtonTest, WaitsOnTheScreenEndBeforeTheEventRuns) {
    // A called event returns to what the button interrupted: the state the wait came from.
    CScriptBlock call = Jump("closing");
    call.SetAttribute("call", "1");
    Engine().GetWindowButtonEvent() = call;
    for (STATUS status : {kStateHidden, kStateBackLog, kStateVideo, kStateHttp}) {
        SCOPED_TRACE(status);
        Engine().GetCaret().SetStatus(kStateClickWait);
        Engine().GetCaret().SetStatus(status);
        EXPECT_TRUE(Engine().OnWindowButton(kClose));
        ASSERT_EQ(Engine().GetCallStack().size(), 1u);
        EXPECT_EQ(Engine().GetCallStack().back().m_status, kStateClickWait);
        ASSERT_FALSE(Engine().Return());
    }
}

TEST_F(WindowButtonTest, ADialogIsClosedAsCancelled) {
    CScriptBlock call = Jump("closing");
    call.SetAttribute("call", "1");
    Engine().GetWindowButtonEvent() = call;
    Engine().SetDialogVariables("answer", "", 0);
    Variables().SetInt("answer", 5);
    Engine().GetCaret().SetStatus(kStateDialog);
    EXPECT_TRUE(Engine().OnWindowButton(kClose));
    EXPECT_EQ(Variables().GetInt("answer"), 0);
    EXPECT_EQ(Engine().GetCallStack().back().m_status, kStateStopped);
}

}  // namespace
}  // namespace velmora::test
