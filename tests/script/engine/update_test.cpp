// The per-frame update and the run states, driven frame by frame with an
// injected clock and injected keys.
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "graphics/stage/stage.h"
#include "graphics/velmora_layer.h"
#include "net/local_server.h"
#include "net/velmora_http.h"
#include "script/engine/velmora.h"
#include "shell/velmora_input.h"
#include "sound/sound_manager.h"

namespace velmora::test {
namespace {

// Key codes as DispatchKey takes them. Tap and the held-Control test pass them straight through.
enum : int { kEnter = 13, kShift = 16, kControl = 17, kEscape = 27 };

// Each test boots its own script, then drives the engine one Update at a time. The clock is m_now,
// and the only input is keys dispatched through the engine's input.
class FrameTest : public EngineTest {
protected:
    // Boots a script of its own (a script file is loaded once per engine);
    // the engine's input reads injected keys without a focused window.
    bool Start(const std::string& script) {
        // The counter gives each Start a new file name (game1.iet, game2.iet and so on), so a test
        // that loops over Start boots a fresh script each time.
        const std::string name = "game" + std::to_string(++m_games) + ".iet";
        Write(name, script);
        // Set before Boot, which must find this file's name there.
        CDynamicVariables::GetInstance()->SetString("ini.Boot", name);
        Engine().GetInput().SetGlobalCapture(true);
        // Boot returns true on failure, so a failed boot makes Start return false and the
        // ASSERT_TRUE around it stop the test.
        if (Engine().Boot(false)) return false;
        // Drains the boot's log lines so that the first Ran only sees blocks run by frames.
        NewLog();
        return true;
    }
    // The clock moves forward before each Update. The first frame after construction therefore
    // sees 1010, and every frame is exactly 10 later than the one before.
    void Frame() { Engine().Update(m_now += 10); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    // Pressed in the next frame, released in the one after.
    void Tap(int code) {
        // The press and the release are both dispatched before any frame runs, in this order.
        Engine().GetInput().DispatchKey(code, true);
        Engine().GetInput().DispatchKey(code, false);
    }
    STATUS Status() { return Engine().GetCaret().m_status; }
    // How many trace lines of "[vibrate n=...]" the log gained, by their values.
    std::string Ran() {
        const std::string log = NewLog();
        std::string values;
        // Searching again from at + 1 moves past the match just read. Each trace line is counted
        // once.
        for (size_t at = log.find("[vibrate n=\""); at != std::string::npos; at = log.find("[vibrate n=\"", at + 1))
            values += log[at + 12];
        return values;
    }

    // Deadlines in the caret are compared against this value, which Frame advances.
    uint32_t m_now = 1000;
    int m_games = 0;
};

TEST_F(FrameTest, AScriptWithoutWaitsRunsToItsEndInOneFrame) {
    ASSERT_TRUE(Start("[vibrate n=1]\n[vibrate n=2]\n[vibrate n=3]\n"));
    Frame();
    EXPECT_EQ(Ran(), "123");
    EXPECT_EQ(Status(), kStateQuit);
    Frame();  // nothing runs after the end
    EXPECT_EQ(Ran(), "");
}

TEST_F(FrameTest, BlocksRunUntilAClickWaitAndAClickEndsIt) {
    ASSERT_TRUE(Start("[vibrate n=1]\n[vibrate n=2]\n[vibrate n=3]\n@\n[vibrate n=4]\n"));
    Frame();
    EXPECT_EQ(Ran(), "123");
    EXPECT_EQ(Status(), kStateClickWait);
    // The three tags are blocks 0 to 2 and "@" is block 3. While it waits, the caret already
    // points at block 4.
    EXPECT_EQ(Engine().GetCaret().m_index, 4);
    Frames(3);
    EXPECT_EQ(Status(), kStateClickWait);
    Tap(kEnter);
    Frame();
    EXPECT_EQ(Ran(), "4");
    EXPECT_EQ(Status(), kStateQuit);
    EXPECT_EQ(Variables().GetInt("s.clickskip"), 0);  // a plain click wait was not cut short
}

TEST_F(FrameTest, OneWheelNotchDownEndsOneClickWait) {
    ASSERT_TRUE(Start("@\n[vibrate n=1]\n@\n[vibrate n=2]\n"));
    Frame();
    Engine().Wheel(true);  // up is not the advance key
    Frame();
    EXPECT_EQ(Ran(), "");
    Engine().Wheel(false);
    // The down notch ends the first wait, so vibrate 1 runs. The second "@" then holds through the
    // remaining frames.
    Frames(3);
    EXPECT_EQ(Ran(), "1");
    EXPECT_EQ(Status(), kStateClickWait);
}

TEST_F(FrameTest, TimedWaitsKeepALongScriptRunningInOrder) {
    ASSERT_TRUE(Start("[vibrate n=1]\n[wait time=100]\n[vibrate n=2]\n[wait time=45]\n[vibrate n=3]\n"
                      "[wait time=0]\n[vibrate n=4]\n"));
    std::string ran;
    std::vector<uint32_t> times;  // frame time at which each block ran
    // The frame cap keeps a script that never ends from hanging the test.
    for (int frame = 0; frame < 30 && Status() != kStateQuit; ++frame) {
        Frame();
        // One frame can run several blocks, and each one is stamped with that frame's time.
        for (char c : Ran()) {
            ran += c;
            times.push_back(m_now);
        }
    }
    EXPECT_EQ(ran, "1234");
    ASSERT_EQ(times.size(), 4u);
    EXPECT_EQ(times[1] - times[0], 110u);  // the first frame past the deadline
    // A wait of 45 ends at +50: the frame at +40 is still before the deadline.
    EXPECT_EQ(times[2] - times[1], 50u);
    EXPECT_EQ(times[3] - times[2], 10u);  // a zero time waits for the next frame
    EXPECT_EQ(Status(), kStateQuit);
}

TEST_F(FrameTest, ATimedClickWaitEndsByTheTimeOrByAClick) {
    for (const bool click : {false, true}) {
        SCOPED_TRACE(click ? "click" : "time");
        ASSERT_TRUE(Start("[wait input=1 time=3000]\n[vibrate n=1]\n"));
        // Cleared on each pass, so the check below only sees what this pass's click or timeout
        // wrote.
        Variables().SetInt("s.clickskip", 0);
        Frame();
        EXPECT_EQ(Status(), kStateClickWait);
        if (click) Tap(kEnter);
        Frame();
        EXPECT_EQ(Ran(), click ? "1" : "");
        EXPECT_EQ(Variables().GetInt("s.clickskip"), click ? 1 : 0);
        if (!click) {
            // With the extra Frame the clock stands 3020 after the wait began, past its deadline
            // of +3000.
            m_now += 3000;
            Frame();
            EXPECT_EQ(Ran(), "1");
        }
        EXPECT_EQ(Status(), kStateQuit);
    }
}

TEST_F(FrameTest, HoldingControlSkipsClickWaitsButNotTimedWaits) {
    ASSERT_TRUE(Start("@\n[vibrate n=1]\n@\n[vibrate n=2]\n[wait time=500 input=2]\n[vibrate n=3]\n"
                      "[wait time=500]\n[vibrate n=4]\n"));
    Frame();
    EXPECT_EQ(Status(), kStateClickWait);
    // Control stays held until it is released below. Unlike Tap, it is not released at once.
    Engine().GetInput().DispatchKey(kControl, true);
    Frames(4);  // each click wait ends within two frames; "input=2" does not wait at all
    EXPECT_TRUE(Engine().IsSkipping());
    EXPECT_EQ(Ran(), "123");
    // The plain timed wait of 500 still holds while skipping.
    EXPECT_EQ(Status(), kStateWait);
    m_now += 500;
    Frame();
    EXPECT_EQ(Ran(), "4");
    Engine().GetInput().DispatchKey(kControl, false);
    Frames(2);
    EXPECT_FALSE(Engine().IsSkipping());
}

TEST_F(FrameTest, AutoModeEndsAClickWaitAfterItsDelayAndAClickStopsIt) {
    ASSERT_TRUE(Start("@\n[vibrate n=1]\n@\n[vibrate n=2]\n"));
    Variables().SetInt("s.automodewait", 200);
    Engine().SetAutoMode(true, true);
    Frames(2);  // the wait, then its delay from the revealed text on
    // The deadline is the frame time plus s.automodewait.
    EXPECT_EQ(Engine().GetCaret().m_deadline, m_now + 200);
    // After these 20 frames m_now equals the deadline exactly. The wait only ends on the next
    // frame, the first one past it.
    Frames(20);
    EXPECT_EQ(Ran(), "");
    Frame();
    EXPECT_EQ(Ran(), "1");
    Tap(kEnter);  // stops auto mode, and does nothing else in that frame
    Frame();
    EXPECT_EQ(Status(), kStateClickWait);
    // With auto mode off, only a click can end the second wait.
    Frames(30);
    EXPECT_EQ(Ran(), "");
    Tap(kEnter);
    Frame();
    EXPECT_EQ(Ran(), "2");
}

TEST_F(FrameTest, ClickWaitHooksRunAroundTheWaitAndAFailingOneIsDropped) {
    ASSERT_TRUE(Start("@\n@\n@\n"));
    RunWithEngine("ins, outs = 0, 0\n"
                  "function clickIn(e) ins = ins + 1 end\n"
                  "function clickOut(e) outs = outs + 1 end\n"
                  "e:setEventHandler{onClickWaitIn = 'clickIn', onClickWaitOut = 'clickOut'}");
    // The first frame enters the first wait (ins = 1). The Enter leaves it (outs = 1), and the
    // second wait is entered (ins = 2).
    Frame();
    Tap(kEnter);
    Frames(2);
    // DoString returns false on success; on failure m_response holds the error text.
    EXPECT_FALSE(Engine().GetLua().DoString("assert(ins == 2 and outs == 1)")) << Engine().GetLua().m_response;
    // The next wait entered now calls a hook that raises an error.
    ASSERT_FALSE(Engine().GetLua().DoString("function clickIn(e) error('no') end"));
    Tap(kEnter);
    Frames(2);
    Tap(kEnter);
    Frames(2);
    const std::string log = NewLog();
    // The first and last matches are at the same place, so with the check below exactly one error
    // line is logged. After that the hook is removed and not called again.
    EXPECT_EQ(log.find("[Lua] onClickWaitIn clickIn: "), log.rfind("[Lua] onClickWaitIn clickIn: ")) << log;
    EXPECT_NE(log.find("[Lua] onClickWaitIn clickIn: "), std::string::npos) << log;
    EXPECT_EQ(Engine().GetHookName(LuaHook::kOnClickWaitIn), "");
    EXPECT_EQ(Status(), kStateQuit);
}

TEST_F(FrameTest, PushEventsActInClickWaitsButNotInTimedWaits) {
    constexpr int kKeyX = 'X';
    for (const char* wait : {"@", "[wait time=100000]"}) {
        SCOPED_TRACE(wait);
        ASSERT_TRUE(Start(std::string(wait) + "\n[vibrate n=1]\n*pushed\n[vibrate n=2]\n@\n"));
        CScriptBlock push("setonpush");
        push.SetAttribute("label", "pushed");
        // Registered after boot, keyed by the key code that Tap sends.
        Engine().GetPushEvents()[kKeyX] = push;
        Frame();
        Tap(kKeyX);
        Frames(2);
        const bool clickWait = wait[0] == '@';
        // In a click wait, X jumps to *pushed, so vibrate 1 is skipped. A timed wait ignores the
        // push, and nothing runs within the 100000 wait.
        EXPECT_EQ(Ran(), clickWait ? "2" : "");  // the event jumped past the rest of the wait
    }
}

TEST_F(FrameTest, StateChangesWaitForTheLoadButRestoringDoesNot) {
    ASSERT_TRUE(Start("@\n"));
    CCaret& caret = Engine().GetCaret();
    caret.m_status = kStateLoading;
    caret.m_previousStatus = kStateClickWait;
    // While loading, SetState does not change the status.
    Engine().SetState(kStateRun);
    EXPECT_EQ(caret.m_status, kStateLoading);
    // Restoring takes the previous status back even during a load, and it leaves m_previousStatus
    // as it was.
    Engine().RestorePreviousState();
    EXPECT_EQ(caret.m_status, kStateClickWait);
    EXPECT_EQ(caret.m_previousStatus, kStateClickWait);
}

TEST_F(FrameTest, LeavingAWaitClearsItsFields) {
    ASSERT_TRUE(Start("[wait time=50 input=1]\n@\n"));
    Frame();
    CCaret& caret = Engine().GetCaret();
    EXPECT_TRUE(caret.m_timed);
    EXPECT_EQ(caret.m_deadline, m_now + 50);
    // The click ends the timed input wait before its deadline.
    Tap(kEnter);
    Frame();
    // Both fields are reset on leaving, so the following "@" does not inherit the old deadline.
    EXPECT_FALSE(caret.m_timed);
    EXPECT_EQ(caret.m_deadline, 0u);
    EXPECT_EQ(Status(), kStateClickWait);
}

TEST_F(FrameTest, StatesThatOnlyCallbacksEndHoldTheScript) {
    const struct {
        STATUS status;
        STATUS after;  // three frames later
    } kCases[] = {
        {kStateHttp, kStateClickWait},  // no request pending: back to running, then the "@"
        {kStateDialog, kStateClickWait},  // no dialog open to answer: ended as a cancel, then the "@"
        {10, 10}, {kStateLoading, kStateLoading}, {20, 20},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.status);
        ASSERT_TRUE(Start("@\n"));
        // Forced before any frame has run the "@"; the status's own handling decides what the next
        // frames do.
        Engine().GetCaret().SetStatus(c.status);
        Frames(3);
        EXPECT_EQ(Status(), c.after);
        // A debug skip does not spin on them either.
        Engine().SetDebugSkipTarget(5);
        Frame();
        Engine().SetDebugSkipTarget(0);
    }
}

TEST_F(FrameTest, HttpCancelRestoresThePreviousState) {
    ASSERT_TRUE(Start("@\n"));
    Frame();
    Engine().GetCaret().SetStatus(kStateHttp);
    // With cancel set, one frame is enough to leave the HTTP state for the click wait held before
    // it.
    Variables().SetInt("s.http.cancel", 1);
    Frame();
    EXPECT_EQ(Status(), kStateClickWait);
    EXPECT_EQ(Variables().GetInt("s.http.cancel"), 1);  // the engine never resets it
}

TEST_F(FrameTest, AnHttpResultIsStoredInOneFrameAndTheScriptGoesOnInTheNext) {
    TempFolder records;
    // A local server answers the request, so the test needs no outside network.
    const LocalServer server(LocalServer::RawServer(records.Path()));
    ASSERT_NE(server.Port(), 0);
    // The first pass gives the tag no label, and the second gives it "done".
    for (const char* label : {"", "done"}) {
        SCOPED_TRACE(label);
        ASSERT_TRUE(Start("[vibrate n=1]\n*done\n[vibrate n=2]\n@\n"));
        // What the tag's handler does: run state 8, no cancel, the request.
        Engine().SetState(kStateHttp);
        Variables().SetInt("s.http.cancel", 0);
        // Zeroed first, so that the polling loop can see the moment the result is stored.
        Variables().SetInt("f.code", 0);
        CScriptBlock tag("httpget", 1);
        tag.SetAttributes({{"url", server.Url("/split")}, {"varname_code", "f.code"}, {"varname_data", "f.data"}});
        if (*label != '\0') tag.SetAttribute("label", label);
        // Request returns false when the request was started.
        ASSERT_FALSE(Engine().GetHttp().Request(tag));
        // Polls with a 1 ms sleep per frame, for at most 5000 frames, until the result code
        // arrives.
        for (int frame = 0; frame < 5000 && Variables().GetInt("f.code") == 0; ++frame) {
            Frame();
            EXPECT_EQ(Ran(), "");  // also in the frame that stores the result
            usleep(1000);
        }
        EXPECT_EQ(Variables().GetInt("f.code"), 200);
        EXPECT_EQ(Variables().GetString("f.data"), "hello");
        Frame();
        // Without a label the script goes on from block 0 and runs 1 and 2. With "done" it jumps
        // to *done and runs only 2.
        EXPECT_EQ(Ran(), *label != '\0' ? "2" : "12");  // the tag's event jumps to its label
        EXPECT_EQ(Status(), kStateClickWait);
    }
}

TEST_F(FrameTest, AClickEndsATransition) {
    ASSERT_TRUE(Start("[wait time=100000]\n[vibrate n=1]\n"));
    Frame();
    Engine().GetCaret().SetStatus(kStateTransition);
    Frames(2);
    // Frames alone do not end a transition.
    EXPECT_EQ(Status(), kStateTransition);
    Tap(kEnter);
    Frame();
    // The click returns to the timed wait held before the transition and marks s.clickskip.
    EXPECT_EQ(Status(), kStateWait);
    EXPECT_EQ(Variables().GetInt("s.clickskip"), 1);
}

TEST_F(FrameTest, ADebugSkipRunsToItsTargetInOneFrame) {
    ASSERT_TRUE(Start("[vibrate n=1]\n@\n[wait time=5000]\n[vibrate n=2]\n@\n[vibrate n=3]\n@\n[vibrate n=4]\n"));
    RunWithEngine("outs = 0\nfunction skipOut(e) outs = outs + 1 end\n"
                  "e:setEventHandler{onDebugSkipOut = 'skipOut'}");
    // Block 6 is the third "@". The skip runs through every wait before it in a single frame.
    Engine().SetDebugSkipTarget(6);
    Frame();
    EXPECT_EQ(Ran(), "123");
    EXPECT_EQ(Engine().GetCaret().m_index, 7);  // it ends at the first wait from the target on
    EXPECT_EQ(Status(), kStateClickWait);
    EXPECT_FALSE(Engine().IsSkipping());
    // The onDebugSkipOut hook ran exactly once when the skip ended.
    EXPECT_FALSE(Engine().GetLua().DoString("assert(outs == 1)"));
    Frames(2);
    EXPECT_EQ(Ran(), "");  // an ordinary click wait again
}

TEST_F(FrameTest, TheSceneADebugSkipRebuildsIsShown) {
    // The skip's "trans" does nothing: the layer would wait on the back page for ever.
    ASSERT_TRUE(Start("[lyc id=a width=4 height=4 color=0xff0000]\n[trans type=1 time=500]\n@\n@\n"));
    // Target 3 is the second "@", past the "trans" and the first wait.
    Engine().SetDebugSkipTarget(3);
    Frame();
    EXPECT_EQ(Status(), kStateClickWait);
    // The layer "a" is under the root, where it is shown, and not left on the back page.
    EXPECT_EQ(Engine().GetStage().GetRootLayer()->GetChildren().count("a"), 1u);
}

TEST_F(FrameTest, ADebugSkipEndsAtAStop) {
    ASSERT_TRUE(Start("[vibrate n=1]\n@\n[vibrate n=2]\n"));
    Frame();
    Engine().GetCaret().SetStatus(kStateStopped);
    // A target of 100 lies far past the end of the file. The stopped status still ends the skip at
    // once.
    Engine().SetDebugSkipTarget(100);
    Frame();
    EXPECT_FALSE(Engine().IsSkipping());
    EXPECT_EQ(Status(), kStateStopped);
}

TEST_F(FrameTest, ANegativeBlockIndexCountsAsTheEndOfTheFile) {
    ASSERT_TRUE(Start("[vibrate n=1]\n"));
    // Any negative index ends the script without running a block.
    Engine().GetCaret().m_index = -3;
    Frame();
    EXPECT_EQ(Ran(), "");
    EXPECT_EQ(Status(), kStateQuit);
}

TEST_F(FrameTest, TheRightClickScriptIsCalledOnceAndLeftAtItsLeaveLabel) {
    Write("rclick.iet", "@\n*leave\n@\n");
    ASSERT_TRUE(Start("@\n[vibrate n=1]\n"));
    Engine().SetRightClickAllowed(true);
    Frame();
    Tap(kEscape);
    // The Escape tap calls rclick.iet, which holds at its first "@". The call stack keeps the one
    // return point.
    Frames(2);
    EXPECT_TRUE(Engine().IsInRightClick());
    EXPECT_EQ(Engine().GetCaret().m_file, "rclick.iet");
    EXPECT_EQ(Engine().GetCallStack().size(), 1u);
    EXPECT_EQ(Status(), kStateClickWait);
    // While inside the right-click script, Escape jumps to its *leave label and does not push
    // another call.
    Tap(kEscape);  // the same key leaves it: no second call
    Frames(2);
    EXPECT_EQ(Engine().GetCallStack().size(), 1u);
    EXPECT_EQ(Engine().GetCaret().m_file, "rclick.iet");
    EXPECT_EQ(Engine().GetCaret().m_index, 2);  // past the "@" after "leave"
}

TEST_F(FrameTest, TheGlyphFollowsTheNextBlock) {
    CGlyphInfo glyph;
    glyph.m_lineGlyph = glyph.m_pageGlyph = true;
    glyph.m_lineLayer = "line";
    glyph.m_pageLayer = "page";
    const struct {
        const char* script;
        bool configured;
        const char* shown;
    } kCases[] = {
        {"@\n[rp]\n", true, "page"},
        {"@\n[vibrate]\n", true, "line"},
        {"@\n", true, "line"},  // the end of the file is no page end
        {"@\n[rp]\n", false, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.script);
        ASSERT_TRUE(Start(c.script));
        // The glyph is configured under the empty key. Without it, no glyph is shown.
        if (c.configured) Engine().GetGlyphs()[""] = glyph;
        // By the second frame the script waits at "@". A following [rp] selects the page glyph,
        // and any other following block selects the line glyph.
        Frames(2);
        EXPECT_EQ(Engine().GetShownGlyph(), c.shown);
        Tap(kEnter);
        Frame();
        // Ending the wait hides the glyph.
        EXPECT_EQ(Engine().GetShownGlyph(), "");
    }
}

TEST_F(FrameTest, TheGlyphLayerIsShownAndAHomingOneFollowsTheText) {
    for (const bool homing : {false, true}) {
        SCOPED_TRACE(homing ? "homing" : "in place");
        ASSERT_TRUE(Start("@\n@\n"));
        CStage& stage = Engine().GetStage();
        auto glyph = std::make_shared<CVelmoraLayer>(stage.GetRenderer(), stage.GetSurfaceManager());
        // Starts hidden, so that the visibility check shows the engine turned it on.
        glyph->SetVisible(false);
        stage.GetRootLayer()->SetChild("mark", glyph);
        // Flip makes the new child part of the shown root, where the engine looks for it by name.
        stage.GetRootLayer()->Flip();
        CGlyphInfo info;
        info.m_homing = homing;
        info.m_lineGlyph = true;
        info.m_lineLayer = "mark";
        info.m_linePosition = TPoint<int32_t>(5, 7);
        Engine().GetGlyphs()[""] = info;
        Frames(2);
        EXPECT_TRUE(glyph->GetVisible());
        const auto& text = stage.GetCurrentTextLayer();
        EXPECT_EQ(text->GetAttachedGlyph() != nullptr, homing);
        EXPECT_EQ(stage.GetRootLayer()->FindLayer("mark") == nullptr, homing);  // moved into the holder
        // A homing glyph is placed at m_linePosition inside the text layer's holder. One left in
        // place keeps its own x of 0.
        EXPECT_EQ(glyph->GetX(), homing ? 5.0f : 0.0f);
        Tap(kEnter);
        Frame();
        EXPECT_FALSE(glyph->GetVisible());
        EXPECT_EQ(text->GetAttachedGlyph(), nullptr);
        // After the wait ends, a homing glyph is detached from the text layer and put back under
        // the root as the same object.
        EXPECT_EQ(stage.GetRootLayer()->FindLayer("mark"), glyph);  // back under the root
    }
}

TEST_F(FrameTest, VolumesFollowTheirVariables) {
    ASSERT_TRUE(Start("@\n"));
    Variables().SetInt("s.bgmvol", 300);
    Variables().SetInt("s.sevol", 200);
    // The engine reads the volume variables during a frame, so one frame applies both.
    Frame();
    EXPECT_EQ(Engine().GetMusicManager().GetVolume(), 300);
    EXPECT_EQ(Engine().GetSoundEffectManager().GetVolume(), 200);
}

}  // namespace
}  // namespace velmora::test
