// The callbacks tag handlers bind to the engine: the ends of a dialog, of
// text input and of a transition, and queued events coming back.
#include "engine_fixture.h"

namespace velmora::test {
namespace {

class CallbackTest : public EngineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(BootStopped("[m1]\n*a\n[m2]\n*b\n[m3]\n"));
    }
    static CScriptBlock Handler(const std::string& name) {
        CScriptBlock block("setonclick");
        block.SetAttribute("handler", name);
        return block;
    }
};

TEST_F(CallbackTest, ClosedDialogWritesItsVariablesAndResumes) {
    const struct {
        const char* variable;
        int32_t limit;
        const char* text;
        const char* stored;
    } kCases[] = {
        {"name", 0, "あいうえ", "あいうえ"},
        {"name", 2, "あいうえ", "あい"},  // characters, not bytes
        {"name", 9, "ab", "ab"},
        {"", 0, "ignored", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        Engine().SetDialogVariables("answer", c.variable, c.limit);
        Variables().SetInt("answer", -1);
        Engine().GetCaret().SetStatus(kStateDialog);
        Engine().OnDialogClosed(1, c.text);
        EXPECT_EQ(Variables().GetInt("answer"), 1);
        if (c.stored) {
            EXPECT_EQ(Variables().GetString(c.variable), c.stored);
        }
        EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
    }
}

TEST_F(CallbackTest, TextInputEndsTheWaitAndItsVariableTakesTheText) {
    Engine().SetVariableFromUtf8("entered", "名前");
    EXPECT_EQ(Variables().GetString("entered"), "名前");
    Engine().GetCaret().SetStatus(kStateWait);
    Engine().OnTextInputClosed();
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
}

TEST_F(CallbackTest, TransitionDoneResumes) {
    Engine().GetCaret().SetStatus(kStateTransition);
    Engine().OnTransitionDone();
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
}

// Events raised during a transition run once the state comes back. They are
// dispatched newest first, and each handler is a call made from inside the
// one dispatched before it: the oldest runs first, and all return.
TEST_F(CallbackTest, QueuedEventsRunNewestFirstWhenTheStateComesBack) {
    Engine().GetCaret().SetStatus(kStateTransition);
    Engine().RaiseEvent(ILayer::kEventClick, true, Handler("first"));
    Engine().RaiseEvent(ILayer::kEventClick, true, Handler("second"));
    EXPECT_EQ(Engine().GetQueuedEvents().size(), 2u);
    NewLog();
    Engine().OnTransitionDone();
    EXPECT_TRUE(Engine().GetQueuedEvents().empty());
    EXPECT_EQ(Engine().GetCallStack().size(), 2u);
    Run();
    const std::string log = NewLog();
    const size_t first = log.find("[first "), second = log.find("[second ");
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second) << log;
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
    EXPECT_EQ(Engine().GetCaret().m_index, 0);
}

}  // namespace
}  // namespace velmora::test
