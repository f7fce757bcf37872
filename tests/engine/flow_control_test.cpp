// Flow control at the engine's level: conditions, the internal jump, failed
// jumps and calls, the ends of a script, and what a call keeps of its caller.
#include "engine_fixture.h"
#include "script/log_line.h"
#include "shell/velmora_input.h"

namespace velmora::test {
namespace {

constexpr char kNotFound[] = "指定された場所は見つかりません。";

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST_F(EngineTest, ConditionsFallThroughOnlyOnANonZeroInteger) {
    ASSERT_TRUE(Boot("[a]\n"));
    const struct {
        const char* estimate;  // null: no attribute
        bool fallsThrough;
    } kCases[] = {{"1", true},  {"-3", true},   {" 7", true},  {"2abc", true}, {"0", false},
                  {"abc", false}, {"", false}, {nullptr, false}, {"-0", false}};
    for (const char* name : {"if", "elseif", "loop"}) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(name) + " estimate=" + (c.estimate ? c.estimate : "(none)"));
            Engine().GetCaret().m_index = 1;
            CScriptBlock tag(name, 1);
            tag.SetAttribute("\vindex", "5");
            if (c.estimate) tag.SetAttribute("estimate", c.estimate);
            Engine().ExecuteTag(tag, false);
            EXPECT_EQ(Engine().GetCaret().m_index, c.fallsThrough ? 1 : 5);
        }
    }
    CScriptBlock jump("\vgoto");
    jump.SetAttribute("\vindex", "0");
    Engine().ExecuteTag(jump, false);
    EXPECT_EQ(Engine().GetCaret().m_index, 0);
}

// An "if" or "loop" of a compiled script may come without its target: it
// continues at the end of the file instead of going round from block 0.
TEST_F(EngineTest, ABlockWithoutItsTargetContinuesAtTheEndOfTheFile) {
    auto tag = [](const std::string& name, int32_t line, const std::string& key, const std::string& value) {
        auto text = [](const std::string& s) { return KrxInteger(static_cast<int32_t>(s.size())) + s + '\0'; };
        return KrxInteger(0) + text(name) + KrxInteger(line) + KrxInteger(key.empty() ? 0 : 1) +
               (key.empty() ? "" : text(key) + text(value));
    };
    Write("compiled.iet", Krx(tag("first", 1, "", "") + tag("if", 2, "estimate", "1") + tag("inside", 3, "", "") +
                                  tag("loop", 4, "estimate", "0") + tag("skipped", 5, "", ""),
                              5));
    ASSERT_TRUE(Boot("[call file=compiled.iet]\n[after]\n"));
    NewLog();
    Run();
    const std::string log = NewLog();
    EXPECT_EQ(Count(log, "[first]\n"), 1u) << log;
    EXPECT_EQ(Count(log, "[inside]\n"), 1u) << log;
    EXPECT_EQ(log.find("[skipped]"), std::string::npos) << log;
    EXPECT_NE(log.find("main.iet(2): [after]"), std::string::npos) << log;
    EXPECT_EQ(Engine().GetCaret().m_status, kStateQuit);
}

TEST_F(EngineTest, AFailedCallOrJumpIsReportedAndChangesNothing) {
    Write("sub.iet", "*sub\n[call label=missing]\n[call file=nofile.iet]\n[jump label=missing]\n[exit]\n[never]\n");
    ASSERT_TRUE(Boot("[call file=sub label=sub]\n[never]\n"));
    NewLog();
    Run();
    const std::string log = NewLog();
    EXPECT_NE(log.find("  sub.iet(2): [call label=\"missing\"] " + std::string(kNotFound) + " (no label \"missing\" in sub.iet)\n"), std::string::npos)
        << log;
    EXPECT_EQ(Count(log, kNotFound), 3u) << log;
    EXPECT_EQ(log.find("[never]"), std::string::npos) << log;
    // "exit" ends the game inside the call: the one successful call is still on the stack.
    EXPECT_EQ(Engine().GetCaret().m_status, kStateQuit);
    EXPECT_EQ(Engine().GetCaret().m_file, "sub.iet");
    EXPECT_EQ(Engine().GetCallStack().size(), 1u);
    EXPECT_EQ(Variables().GetLocalScopeCount(), 1u);
}

// A script that calls itself stops growing at the depth limit: the call past
// it is reported and does not happen, and the script goes on after it. Every
// way of calling is bounded: "call", a macro, and an event that calls.
TEST_F(EngineTest, CallsPastTheDepthLimitAreReportedAndDoNotHappen) {
    constexpr char kTooDeep[] = "呼び出しの階層が深すぎます。";
    const size_t limit = CVelmora::kMaxCallDepth;
    const struct {
        const char* name;
        const char* script;
        const char* report;  // the line's tag part
        const char* chain;   // after the message: a macro's calls, one place for a macro calling itself
    } kCases[] = {
        {"call", "*a\n[call label=a]\n[stop]\n", "main.iet(2): [call label=\"a\"] ", ""},
        {"macro", "[deeper]\n[stop]\n", "macro.iet(2): [deeper] ",
         " (in the macro called at macro.iet(2) (29999 times), called at main.iet(1))"},
    };
    Write("macro.iet", "*deeper\n[deeper]\n[stop]\n");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        ASSERT_TRUE(Boot(c.script));
        Engine().SetDebug(2, 1);  // a trace line per call would be indented ever deeper
        Run();
        EXPECT_EQ(Engine().GetCallStack().size(), limit);
        EXPECT_EQ(Variables().GetLocalScopeCount(), limit);  // one local scope per call
        EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);  // the script went on after the refused call
        const std::string log = NewLog();
        EXPECT_EQ(Count(log, kTooDeep), 1u);
        EXPECT_NE(log.find(LogIndent(limit) + c.report + kTooDeep + c.chain + "\n"), std::string::npos) << log;
        EXPECT_NE(LogIndent(limit).find("(30000) "), std::string::npos);  // the depth in figures, not 60,000 blanks

        // An event that would call is refused the same way; one that jumps still moves the script.
        CScriptBlock event("pushed", 7);
        event.SetAttribute("label", "a");
        event.SetAttribute("call", "1");
        EXPECT_TRUE(Engine().DispatchEvent(event));
        CScriptBlock handlerOnly("pushed", 7);
        handlerOnly.SetAttribute("handler", "deeper");
        EXPECT_TRUE(Engine().DispatchEvent(handlerOnly));
        EXPECT_EQ(Engine().GetCallStack().size(), limit);
        EXPECT_EQ(Count(NewLog(), kTooDeep), 2u);
        EXPECT_TRUE(Engine().Call("", ""));

        // Once one level returns, calls work again.
        ASSERT_FALSE(Engine().Return());
        EXPECT_FALSE(Engine().Call("", ""));
    }
}

// A mistake inside macros names each macro call on the way, the innermost
// first, and at most eight places: ten macros deep, the chain ends in "…".
TEST_F(EngineTest, AMistakeInMacrosNamesTheCallsThatLedToIt) {
    std::string macros;
    for (int i = 1; i <= 10; ++i)
        macros += "*m" + std::to_string(i) + "\n[" + (i < 10 ? "m" + std::to_string(i + 1) : "nosuch") + "]\n[return]\n";
    Write("macro.iet", macros);
    ASSERT_TRUE(Boot("[m1]\n[stop]\n"));
    Engine().SetDebug(2, 1);
    Run();
    EXPECT_NE(NewLog().find("macro.iet(29): [nosuch] 未知のタグ、または未定義のマクロです。 (in the macro called at "
                            "macro.iet(26), called at macro.iet(23), called at macro.iet(20), called at macro.iet(17), "
                            "called at macro.iet(14), called at macro.iet(11), called at macro.iet(8), called at "
                            "macro.iet(5), …)\n"),
              std::string::npos);
}

// An event's block stands where the tag that set it stood, not where the
// script waits: a mistake of it names none of the macros the wait is in,
// though they are in the same file.
TEST_F(EngineTest, AnEventsMistakeNamesNotTheMacrosTheScriptWaitsIn) {
    Write("macro.iet", "*arm\n[trophy]\n[return]\n*pause\n[stop]\n[return]\n");
    ASSERT_TRUE(Boot("[arm]\n[pause]\n"));
    Run();
    ASSERT_EQ(Engine().GetCaret().m_status, kStateStopped);
    NewLog();
    CScriptBlock event("pushed", 2);  // kept from macro.iet(2), as a "seton…" keeps its tag
    event.SetSourceFile("macro.iet");
    event.SetAttribute("label", "nowhere");
    EXPECT_TRUE(Engine().DispatchEvent(event));
    EXPECT_EQ(NewLog(), "  macro.iet(2): [pushed label=\"nowhere\"] " + std::string(kNotFound) +
                            " (no label \"nowhere\" in macro.iet)\n");
}

// A label without its [return] that runs on into the code calling it calls
// itself at each pass: the report names the label, the label it runs into
// and the call, on every refusal that follows (a macro's too). A label that
// calls itself within its own code is told as before (the test above).
TEST_F(EngineTest, CallsThatRunIntoTheirCallerNameTheLabelWithoutReturn) {
    constexpr char kTooDeep[] = "呼び出しの階層が深すぎます。";
    const struct {
        const char* name;
        const char* main;
        const char* macros;
        const char* hint;  // after kTooDeep, with the macro calls that led there
    } kCases[] = {
        {"call", "*sub\n[trophy]\n*start\n[call label=sub]\n[say]\n[stop]\n", "*say\n[return]\n",
         " (*sub can run on into *start without a [return], and there main.iet(4) calls it again: each call runs into "
         "the next)"},
        {"macro", "[say]\n[stop]\n", "*name\n[trophy]\n\n*say\n[name]\n[return]\n",
         " (*name can run on into *say without a [return], and there macro.iet(5) calls it again: each call runs into "
         "the next) (in the macro called at macro.iet(5) (29999 times), called at main.iet(1))"},
        // A [return] that only one way reaches leaves the other open.
        {"if", "*sub\n[if estimate=0]\n[return]\n[/if]\n*start\n[call label=sub]\n[stop]\n", "",
         " (*sub can run on into *start without a [return], and there main.iet(6) calls it again: each call runs into "
         "the next)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        Write("macro.iet", c.macros);
        ASSERT_TRUE(Boot(c.main));
        Engine().SetDebug(2, 1);
        Run();
        const std::string log = NewLog();
        EXPECT_GE(Count(log, kTooDeep), 1u);
        EXPECT_EQ(Count(log, kTooDeep), Count(log, std::string(kTooDeep) + c.hint + "\n")) << log;
    }
}

// Only a file of macros is read as macros: labels that run on into each
// other are what a story script is made of.
TEST_F(EngineTest, OnlyFilesOfMacrosAreCheckedForMacrosThatRunOn) {
    Write("macro.iet", "*m\n[trophy]\n*n\n[return]\n");
    Write("more.iet", "*o\n[trophy]\n*p\n[return]\n");
    ASSERT_TRUE(Boot("*a\n[trophy]\n*b\n[macroadd file=more.iet]\n[m]\n[o]\n[stop]\n"));
    Engine().SetDebug(2, 1);
    Run();
    // Each is read inside the call that looks for a macro, the newest file first.
    EXPECT_EQ(NewLog(),
              "  more.iet(1): the macro *o can run on into *p (line 3) without a [return]: is its [return] missing?\n"
              "  macro.iet(1): the macro *m can run on into *n (line 3) without a [return]: is its [return] missing?\n");
}

TEST_F(EngineTest, ReturnFromTheOutermostFileEndsTheScript) {
    ASSERT_TRUE(Boot("[return]\n[never]\n"));
    Variables().SetInt("s.status.fullscreenatexit", 7);
    NewLog();
    Run();
    EXPECT_EQ(NewLog().find("[never]"), std::string::npos);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateQuit);
    EXPECT_EQ(Engine().GetCaret().m_previousStatus, kStateRun);
    EXPECT_EQ(Variables().GetInt("s.status.fullscreenatexit"), 0);  // no window, so not full screen
}

// A call keeps the whole caller: its queued tags and its run state come back with
// the return, and the called place starts fresh.
TEST_F(EngineTest, ACallReturnsToItsCallersQueueAndState) {
    Write("sub.iet", "*here\n[b]\n");
    ASSERT_TRUE(Boot("[a]\n"));
    CCaret& caret = Engine().GetCaret();
    caret.m_pendingTags.push_back(CScriptBlock("queued"));
    caret.SetStatus(kStateStopped);
    ASSERT_FALSE(Engine().Call("sub", "here"));
    EXPECT_TRUE(Engine().GetCaret().m_pendingTags.empty());
    EXPECT_EQ(Engine().GetCaret().m_status, kStateRun);
    EXPECT_EQ(Engine().GetCaret().m_index, 0);
    ASSERT_FALSE(Engine().Return());
    EXPECT_EQ(Engine().GetCaret().m_pendingTags.size(), 1u);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
    EXPECT_EQ(Engine().GetCaret().m_previousStatus, kStateRun);
}

// An event may move a waiting script: the glyph of the wait goes with it.
TEST_F(EngineTest, AJumpOutOfAClickWaitHidesItsGlyph) {
    ASSERT_TRUE(Boot("@\n*there\n[after]\n"));
    CGlyphInfo glyph;
    glyph.m_lineGlyph = true;
    glyph.m_lineLayer = "line";
    Engine().GetGlyphs()[""] = glyph;
    Engine().Update(0);  // the wait begins
    Engine().Update(0);  // and shows its glyph
    ASSERT_EQ(Engine().GetShownGlyph(), "line");
    EXPECT_TRUE(Engine().Jump("", "nowhere"));
    EXPECT_EQ(Engine().GetShownGlyph(), "line");
    ASSERT_FALSE(Engine().Jump("", "there"));
    EXPECT_EQ(Engine().GetShownGlyph(), "");
    EXPECT_EQ(Engine().GetCaret().m_status, kStateRun);
}

// The condition is evaluated on every round; the stop lets the test change it.
TEST_F(EngineTest, ALoopRunsWhileItsConditionHolds) {
    ASSERT_TRUE(Boot("[loop estimate=\"$n<3\"]\n[trophy n=\"$n\"]\n[stop]\n[/loop]\n[trophy at=end]\n"));
    Variables().SetInt("n", 0);
    NewLog();
    for (int32_t round = 1; round <= 3; ++round) {
        Run();
        ASSERT_EQ(Engine().GetCaret().m_status, kStateStopped);
        Variables().SetInt("n", round);
        Engine().GetCaret().m_status = kStateRun;  // as an event that moves the script would
    }
    Run();
    const std::string log = NewLog();
    for (const char* round : {"(0)]", "(1)]", "(2)]"})
        EXPECT_NE(log.find("[trophy n=\"$n\"" + std::string(round)), std::string::npos) << log;
    EXPECT_EQ(Count(log, "[trophy n="), 3u) << log;
    EXPECT_NE(log.find("main.iet(5): [trophy at=\"end\"]"), std::string::npos) << log;
    EXPECT_EQ(Engine().GetCaret().m_status, kStateQuit);
}

TEST_F(EngineTest, StopHoldsTheScriptAndEndsAutoMode) {
    ASSERT_TRUE(Boot("[stop]\n[never]\n"));
    Engine().SetAutoMode(true, true);
    NewLog();
    for (int frame = 0; frame < 3; ++frame) Engine().Update(0);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateStopped);
    EXPECT_EQ(Engine().GetCaret().m_previousStatus, kStateRun);
    EXPECT_FALSE(Engine().IsAutoMode());
    EXPECT_EQ(NewLog().find("[never]"), std::string::npos);

    Engine().GetCaret().m_status = kStateLoading;  // a load replaying its tags keeps its state
    Engine().ExecuteTag(CScriptBlock("stop", 1), true);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateLoading);
}

// Calls made inside the right-click script are counted, so only the return
// out of the script itself ends it; the game goes back into its click wait.
TEST_F(EngineTest, TheRightClickScriptEndsWithItsOwnReturn) {
    Write("rclick.iet", "[call label=inner]\n@\n[return]\n*inner\n[return]\n");
    CVelmoraInput& input = Engine().GetInput();
    input.SetGlobalCapture(true);  // injected keys count without a focused window
    ASSERT_TRUE(Boot("@\n[after]\n"));
    Engine().SetRightClickAllowed(true);
    uint32_t now = 1000;
    auto tapThenFrames = [&](int code) {
        input.DispatchKey(code, true);
        input.DispatchKey(code, false);
        for (int frame = 0; frame < 2; ++frame) Engine().Update(now += 10);
    };
    Engine().Update(now);
    tapThenFrames(27);  // escape: the right click
    EXPECT_TRUE(Engine().IsInRightClick());
    EXPECT_EQ(Engine().GetCaret().m_file, "rclick.iet");
    EXPECT_EQ(Engine().GetCallStack().size(), 1u);
    EXPECT_EQ(Engine().GetCaret().m_status, kStateClickWait);
    NewLog();
    tapThenFrames(13);  // enter: the click that ends the script's own wait
    EXPECT_FALSE(Engine().IsInRightClick());
    EXPECT_EQ(Engine().GetCaret().m_file, "main.iet");
    EXPECT_TRUE(Engine().GetCallStack().empty());
    EXPECT_EQ(Engine().GetCaret().m_status, kStateClickWait);
    EXPECT_EQ(NewLog().find("[after]"), std::string::npos);
}

}  // namespace
}  // namespace velmora::test

