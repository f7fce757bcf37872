// Events: raising, queueing, dispatching an event block, and the Lua event filter.
#include "engine_fixture.h"
#include "shell/velmora_input.h"

namespace velmora::test {
namespace {

// A block named name with the given attributes, as an event hands it to DispatchEvent or
// RaiseEvent.
CScriptBlock Event(const std::string& name, const CScriptBlock::Attributes& attributes) {
    CScriptBlock block(name, 7);
    block.SetAttributes(attributes);
    return block;
}

class EventTest : public EngineTest {
protected:
    // main.iet stops at once (a "stop" in all but name) at block 1, so that
    // events find a waiting script.
    void BootStopped() {
        // In other.iet the label there is block 1, and in main.iet the label here is block 2,
        // right before [m3].
        Write("other.iet", "[o1]\n*there\n[o2]\n");
        ASSERT_TRUE(Boot("[m1]\n[m2]\n*here\n[m3]\n"));
        // Holds the script at [m2] (block 1) and drops the boot's log.
        Stop(1);
        NewLog();
    }
    void Stop(int32_t index) {
        Engine().GetCaret().m_index = index;
        Engine().GetCaret().m_status = kStateStopped;
    }
};

TEST_F(EventTest, DispatchMovesTheScriptByFileLabelAndCall) {
    const struct {
        const char* what;
        CScriptBlock::Attributes attributes;
        bool unmoved;
        const char* file;
        int32_t index;
        size_t depth;
    } kCases[] = {
        {"label in this file", {{"label", "here"}}, false, "main.iet", 2, 0},
        {"file and label", {{"file", "other.iet"}, {"label", "there"}}, false, "other.iet", 1, 0},
        {"file alone starts it", {{"file", "other"}}, false, "other.iet", 0, 0},
        {"call", {{"label", "here"}, {"call", "1"}}, false, "main.iet", 2, 1},
        {"call 0 jumps", {{"label", "here"}, {"call", "0"}}, false, "main.iet", 2, 0},
        {"empty call calls", {{"label", "here"}, {"call", ""}}, false, "main.iet", 2, 1},
        {"missing label", {{"label", "nowhere"}}, true, "main.iet", 1, 0},
        {"failed call keeps the stack", {{"label", "nowhere"}, {"call", "1"}}, true, "main.iet", 1, 0},
        {"missing file", {{"file", "absent.iet"}}, true, "main.iet", 1, 0},
        {"nothing to do", {{"other", "1"}}, false, "main.iet", 1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        BootStopped();
        // DispatchEvent returns true when it left the script where it was. A file without an
        // extension finds other.iet, and a call pushes a frame unless call is 0, while an empty
        // call still calls. A missing label or file moves nothing and leaves the stack alone, and
        // a block with no target returns false without moving.
        EXPECT_EQ(Engine().DispatchEvent(Event("setonclick", c.attributes)), c.unmoved);
        EXPECT_EQ(Engine().GetCaret().m_file, c.file);
        EXPECT_EQ(Engine().GetCaret().m_index, c.index);
        EXPECT_EQ(Engine().GetCallStack().size(), c.depth);
        // Each case gets a new engine.
        ResetEngine();
    }
}

TEST_F(EventTest, AnEventWithoutANameDoesNothing) {
    BootStopped();
    // A nameless event is reported as unmoved, and the script stays stopped at block 1.
    EXPECT_TRUE(Engine().DispatchEvent(Event("", {{"label", "here"}})));
    EXPECT_EQ(Engine().GetCaret().m_index, 1);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
}

TEST_F(EventTest, JumpedToEventRunsItsTargetInTheNextFrame) {
    BootStopped();
    EXPECT_FALSE(Engine().DispatchEvent(Event("setonclick", {{"file", "other.iet"}, {"label", "there"}})));
    EXPECT_EQ(Engine().GetCaret().m_status, kStateRun);
    Run();
    const std::string log = NewLog();
    EXPECT_NE(log.find("other.iet(3): [o2]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[o1]"), std::string::npos) << log;
}

TEST_F(EventTest, CalledEventReturnsToTheInterruptedWait) {
    Write("sub.iet", "[s1]\n");
    BootStopped();
    EXPECT_FALSE(Engine().DispatchEvent(Event("setonclick", {{"file", "sub.iet"}, {"call", "1"}})));
    Run();
    EXPECT_NE(NewLog().find("sub.iet(1): [s1]"), std::string::npos);
    // After sub.iet runs, the return puts the script back at block 1 of main.iet, stopped, with an
    // empty stack.
    EXPECT_EQ(Engine().GetCaret().m_file, "main.iet");
    EXPECT_EQ(Engine().GetCaret().m_index, 1);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
    EXPECT_TRUE(Engine().GetCallStack().empty());
}

TEST_F(EventTest, HandlerAloneRunsAsASubroutineWithTheEventsAttributes) {
    BootStopped();
    EXPECT_FALSE(Engine().DispatchEvent(Event("setonpush", {{"handler", "probe"}, {"key", "13"}})));
    // A handler with no target pushes a call frame and runs a block the engine made, so the caret
    // has no file.
    EXPECT_EQ(Engine().GetCallStack().size(), 1u);
    EXPECT_EQ(Engine().GetCaret().m_file, "");
    Run();
    const std::string log = NewLog();
    // A block the engine made: no position, line 0.
    EXPECT_NE(log.find("  [probe handler=\"probe\" key=\"13\"]"), std::string::npos) << log;
    // Returning from that block restores the stopped wait at block 1.
    EXPECT_EQ(Engine().GetCaret().m_file, "main.iet");
    EXPECT_EQ(Engine().GetCaret().m_index, 1);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
    EXPECT_TRUE(Engine().GetCallStack().empty());
}

TEST_F(EventTest, HandlerRunsBeforeTheTargetsFirstBlock) {
    BootStopped();
    EXPECT_FALSE(Engine().DispatchEvent(Event("setonclick", {{"label", "here"}, {"handler", "probe"}})));
    Run();
    const std::string log = NewLog();
    const size_t probe = log.find("[probe ");
    ASSERT_NE(probe, std::string::npos) << log;
    // The handler runs before [m3], the first block after the label.
    EXPECT_LT(probe, log.find("main.iet(4): [m3]")) << log;
}

TEST_F(EventTest, HandlerOfAnEventThatFailedToMoveDoesNotRun) {
    BootStopped();
    EXPECT_TRUE(Engine().DispatchEvent(Event("setonclick", {{"label", "nowhere"}, {"handler", "probe"}})));
    // Since the move failed, no handler block is queued as a pending tag.
    EXPECT_TRUE(Engine().GetCaret().m_pendingTags.empty());
}

TEST_F(EventTest, LuaEventFilterSeesTheEventAndDecides) {
    const struct {
        const char* result;
        bool unmoved;
        int32_t index;  // where the script is afterwards
    } kCases[] = {
        {"0", false, 2},  // normal handling
        {"1", false, 1},  // Lua took the event: reported as moved, nothing moved
        {"2", true, 1},   // passed on as unhandled
        {"nil", false, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.result);
        BootStopped();
        // The filter gets the event name and its attributes as a table, and seen records them so
        // that each case can check what the filter saw.
        RunWithEngine(std::string("e:setEventFilter(function(self, name, a) seen = name .. ':' .. a.label return ") +
                      c.result + " end)");
        EXPECT_EQ(Engine().DispatchEvent(Event("setonclick", {{"label", "here"}})), c.unmoved);
        EXPECT_EQ(Engine().GetCaret().m_index, c.index);
        ASSERT_FALSE(Engine().GetLua().DoString("assert(seen == 'setonclick:here')")) << Engine().GetLua().m_response;
        ResetEngine();
    }
}

TEST_F(EventTest, FailingLuaEventFilterIsLoggedAndTheEventStillRuns) {
    BootStopped();
    RunWithEngine("e:setEventFilter(function() error('broken') end)");
    NewLog();
    EXPECT_FALSE(Engine().DispatchEvent(Event("setonclick", {{"label", "here"}})));
    // The error is logged under the filter's name and the event's, and the event is still handled
    // normally and reaches block 2.
    EXPECT_EQ(Engine().GetCaret().m_index, 2);
    const std::string log = NewLog();
    EXPECT_NE(log.find("[Lua] EventFilter setonclick: "), std::string::npos) << log;
    EXPECT_NE(log.find("broken"), std::string::npos) << log;
}

TEST_F(EventTest, RaisedEventsRunInStatesThatTakeThemAndWaitInOthers) {
    const struct {
        STATUS status;
        bool queued;
    } kCases[] = {
        {kStateRun, false},       {kStateClickWait, false}, {kStateTransition, true}, {kStateStopped, false},
        {kStateWait, false},      {kStateHidden, true},     {kStateBackLog, true},    {kStateVideo, true},
        {kStateHttp, true},       {kStateDialog, true},     {kStateLoading, true},
    };
    // States that take events dispatch at once and move the script to block 2, while the others
    // queue the event and leave the script at block 1.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.status);
        BootStopped();
        Engine().GetCaret().m_status = c.status;
        Engine().RaiseEvent(ILayer::kEventClick, false, Event("setonclick", {{"label", "here"}}));
        EXPECT_EQ(Engine().GetQueuedEvents().size(), c.queued ? 1u : 0u);
        EXPECT_EQ(Engine().GetCaret().m_index, c.queued ? 1 : 2);
        ResetEngine();
    }
}

TEST_F(EventTest, OneUnforcedClickAndRolloverPerFrame) {
    BootStopped();
    Engine().GetCaret().m_status = kStateBackLog;  // queued, so each event that passes is counted
    const CScriptBlock block = Event("setonclick", {{"label", "here"}});
    const struct {
        ILayer::EVENT_TYPE kind;
        bool force;
        size_t queued;  // after this event
    } kSteps[] = {
        {ILayer::kEventClick, false, 1},    {ILayer::kEventClick, false, 1},  // the second is dropped
        {ILayer::kEventClick, true, 2},                                       // penetration
        {ILayer::kEventRollover, false, 3}, {ILayer::kEventRollover, false, 3},
        {ILayer::kEventRollover, true, 4},  {ILayer::kEventRollout, false, 5},
        {ILayer::kEventDrag, false, 6},     {ILayer::kEventDrag, false, 7},
    };
    // Within one frame a second unforced click or rollover is dropped, a forced one always passes,
    // and rollout and drag events pass every time.
    for (const auto& step : kSteps) {
        SCOPED_TRACE(testing::Message() << step.kind << (step.force ? " forced" : ""));
        Engine().RaiseEvent(step.kind, step.force, block);
        EXPECT_EQ(Engine().GetQueuedEvents().size(), step.queued);
    }
}

// Key events go through the frame: a push block when the key is clicked, a
// key-repeat block also while it repeats; a key without a block does nothing.
TEST_F(EventTest, KeyEventsMoveTheScriptFromAClickWait) {
    const struct {
        bool repeat;
        int32_t key;
        int32_t pressed;
        bool moved;
    } kCases[] = {{false, 'A', 'A', true}, {true, 'A', 'A', true}, {false, 'A', 'B', false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.repeat << " " << c.pressed);
        // The script runs [m1] and waits at the @ click wait, which the first update reaches.
        ASSERT_TRUE(Boot("[m1]\n@\n[m2]\n*pushed\n[m3]\n"));
        Engine().GetInput().SetGlobalCapture(true);  // no focused window here
        // The block goes into either the key-repeat table or the push table, and a repeat block
        // also fires on this first press.
        CScriptBlock block = Event("setonpush", {{"label", "pushed"}, {"key", std::to_string(c.key)}});
        (c.repeat ? Engine().GetKeyRepeatEvents() : Engine().GetPushEvents())[c.key] = block;
        Engine().Update(10);
        ASSERT_EQ(Engine().GetCaret().m_status, kStateClickWait);
        NewLog();
        Engine().GetInput().DispatchKey(c.pressed, true);
        Engine().Update(20);
        // Two frames give the key time to move the script and for [m3] to run.
        Engine().Update(30);
        const std::string log = NewLog();
        EXPECT_EQ(log.find("[m3]") != std::string::npos, c.moved) << log;
        // [m2] never runs, because a key with a block jumps past it and a key without one leaves
        // the wait in place.
        EXPECT_EQ(log.find("[m2]"), std::string::npos) << log;
        ResetEngine();
    }
}

TEST_F(EventTest, AvoidScreenDropsEvents) {
    BootStopped();
    // While avoid is set, a forced click neither moves the script nor, in a queuing state, is
    // queued.
    Engine().SetAvoid(true);
    Engine().RaiseEvent(ILayer::kEventClick, true, Event("setonclick", {{"label", "here"}}));
    EXPECT_EQ(Engine().GetCaret().m_index, 1);
    Engine().GetCaret().m_status = kStateBackLog;
    Engine().RaiseEvent(ILayer::kEventClick, true, Event("setonclick", {{"label", "here"}}));
    EXPECT_TRUE(Engine().GetQueuedEvents().empty());
}

}  // namespace
}  // namespace velmora::test
