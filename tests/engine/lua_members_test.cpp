// The Lua members for script control, driven from Lua on a booted engine:
// tags run and queued, variables, the run state and its waits, the stack and
// blocks, debug skips, debug lines and included files.
#include <lua.h>

#include "engine_fixture.h"
#include "resources/pack_writer.h"

namespace velmora::test {
namespace {

// A Lua value as text; tables with their keys sorted, so results compare as strings.
constexpr char kDump[] = R"(
function dump(v)
  if type(v) ~= 'table' then return type(v) == 'string' and "'" .. v .. "'" or tostring(v) end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. dump(v[k]) end
  return '{' .. table.concat(parts, ',') .. '}'
end)";

// Adds to the engine fixture one helper that turns the result of any Lua expression into text, so
// each test checks a member's return value by comparing strings.
class LuaMembersTest : public EngineTest {
protected:
    // The dumped value of a Lua expression in which e is the engine object.
    std::string Value(const std::string& expression) {
        // The dump function is loaded on every call, so a test can use Value without any setup of
        // its own.
        EXPECT_FALSE(Engine().GetLua().DoString(kDump));
        // The expression runs through RunWithEngine, so e names the engine object; its dumped text
        // is left in the global result instead of on the Lua stack.
        RunWithEngine("result = dump(" + expression + ")");
        lua_State* state = Engine().GetLua().GetState();
        lua_getglobal(state, "result");
        // lua_tostring yields null for a value that is neither a string nor a number, and that
        // case then reads as "(no result)" and fails the comparison.
        const char* text = lua_tostring(state, -1);
        std::string value = text ? text : "(no result)";
        // Popping the global puts the stack back at its earlier depth, so repeated calls do not
        // grow it.
        lua_pop(state, 1);
        return value;
    }
};

TEST_F(LuaMembersTest, TagRunsInsideTheCallAndEnqueueTagBeforeTheNextBlock) {
    // The script is left stopped, so only the tags run from Lua write to the log until the status
    // is set to run.
    ASSERT_TRUE(BootStopped("[trophy at=\"script\"]\n"));
    NewLog();
    // tag runs its tag at once, while enqueueTag only appends to the caret's pending tags; a table
    // with no name at index 1 is dropped without a log line or a queue entry.
    RunWithEngine("e:enqueueTag{'trophy', at = 'queued 1'} e:tag{'trophy', at = 'now'}\n"
                  "e:enqueueTag('trophy') e:tag{at = 'no name'}");
    EXPECT_EQ(NewLog(), "[trophy at=\"now\"]\n");  // the empty name does nothing at all
    EXPECT_EQ(Engine().GetCaret().m_pendingTags.size(), 2u);
    // With the status set to run, Run executes the two queued tags in queue order before the
    // script's first block; only the block is logged with its file and line.
    Engine().GetCaret().m_status = kStateRun;
    Run();
    EXPECT_EQ(NewLog(), "[trophy at=\"queued 1\"]\n[trophy]\nmain.iet(1): [trophy at=\"script\"]\n");
}

TEST_F(LuaMembersTest, TagThatWaitsChangesTheStateButNotThePosition) {
    ASSERT_TRUE(BootStopped("[trophy]\n"));
    Engine().GetCaret().m_status = kStateRun;
    // The wait tag changes the status to kStateWait, but the index stays 0, because running a tag
    // from Lua does not move the caret.
    RunWithEngine("e:tag{'wait', time = 500}");
    EXPECT_EQ(Engine().GetCaret().m_status, kStateWait);
    EXPECT_EQ(Engine().GetCaret().m_index, 0);
    EXPECT_EQ(Value("e:getScriptWaitReason()"), "{time=500}");
}

TEST_F(LuaMembersTest, EndlessRecursionThroughTagsEndsAsALuaError) {
    ASSERT_TRUE(BootStopped("[trophy]\n"));
    // The first argument is the debug mode; as DebugWritesOnlyInDebugMode shows, mode 0 logs
    // nothing, so a nonzero mode lets the error reach the log.
    Engine().SetDebug(2, 1);
    // Each call of again runs a calllua tag that calls again, so the recursion passes through C on
    // every level until Lua raises its C stack overflow error.
    RunWithEngine("depth = 0\n"
                  "function again(e) depth = depth + 1 e:tag{'calllua', ['function'] = 'again'} end\n"
                  "again(e)");
    // The innermost call fails and is reported once; the outer ones return normally.
    const std::string log = NewLog();
    EXPECT_NE(log.find("[calllua function=\"again\"] "), std::string::npos) << log.substr(0, 300);
    EXPECT_NE(log.find("C stack overflow\n"), std::string::npos) << log.substr(0, 300);
    // The first newline is also the last character, so the log holds exactly one line.
    EXPECT_EQ(log.find('\n'), log.size() - 1);  // one line
    EXPECT_GT(std::stoi(Value("depth")), 10);
}

TEST_F(LuaMembersTest, VarEvaluatesExpressions) {
    ASSERT_TRUE(BootStopped("[trophy]\n"));
    Variables().SetString("name", "text");
    const struct {
        const char* call;
        const char* result;
    } kCases[] = {{"e:var('1+2')", "'3'"}, {"e:var('name')", "'text'"}, {"e:var('fresh')", "'0'"},
                  {"e:var('(')", "''"},    {"e:var(5)", "nil"},        {"e:var{}", "nil"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(Value(c.call), c.result);
    }
    EXPECT_NE(Variables().Find("fresh"), nullptr);  // created as 0
    EXPECT_EQ(NewLog(), "Lua: varの引数が不正です\nLua: varの引数が不正です\n");
}

TEST_F(LuaMembersTest, ScriptStatusIsTheRawSetter) {
    ASSERT_TRUE(BootStopped("[trophy]\n[trophy]\n"));
    // 4.9 is stored as 4: the number is truncated, not rounded.
    RunWithEngine("e:setScriptStatus(4.9)");
    EXPECT_EQ(Value("e:getScriptStatus()"), "4");
    EXPECT_EQ(Engine().GetCaret().m_previousStatus, kStateStopped);
    RunWithEngine("e:setScriptStatus('0') e:setScriptStatus(nil)");
    // Both rejected calls leave the status at 4, which the expectation names kStateWait.
    EXPECT_EQ(Engine().GetCaret().m_status, kStateWait);
    EXPECT_EQ(NewLog(), "Lua: setScriptStatusの引数が不正です\nLua: setScriptStatusの引数が不正です\n");
    // A state the frame loop does not know is stored and holds the script.
    RunWithEngine("e:setScriptStatus(20)");
    // A frame with the unknown status 20 neither advances the index nor resets the status.
    Engine().Update(0);
    EXPECT_EQ(Engine().GetCaret().m_status, 20);
    EXPECT_EQ(Engine().GetCaret().m_index, 0);
    // Even while a load replays, and with no hooks.
    Engine().GetCaret().m_status = kStateLoading;
    RunWithEngine("e:setEventHandler{onClickWaitIn = 'nosuchhook'} e:setScriptStatus(1)");
    EXPECT_EQ(Engine().GetCaret().m_status, kStateClickWait);
    EXPECT_EQ(NewLog(), "");
}

TEST_F(LuaMembersTest, WaitReasonHoldsOnlyTheSetWaits) {
    ASSERT_TRUE(BootStopped("[trophy]\n"));
    const struct {
        void (*set)(CCaret&);
        const char* reason;
    } kCases[] = {
        {[](CCaret&) {}, "{}"},
        {[](CCaret& c) { c.m_deadline = 77; }, "{}"},  // auto mode's delay is no timed wait
        {[](CCaret& c) { c.m_timed = true; c.m_deadline = 0x80000005u; }, "{time=2147483653}"},  // all 32 bits
        {[](CCaret& c) { c.m_revealWait = true; }, "{textTween=1}"},
        {[](CCaret& c) { c.m_outWait = true; }, "{textClearTween=1}"},
        {[](CCaret& c) { c.m_soundWait = true; c.m_soundEffectId = "door"; }, "{sound='door'}"},
        {[](CCaret& c) { c.m_videoWait = true; c.m_videoLayer = "movie.layer"; }, "{video='movie.layer'}"},
        {[](CCaret& c) { c.m_timed = c.m_soundWait = true; c.m_deadline = 9; }, "{sound='',time=9}"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.reason);
        CCaret& caret = Engine().GetCaret();
        // Each case starts from a fresh caret at the same file and index, so no wait flag carries
        // over from the case before.
        caret = CCaret(caret.m_file, caret.m_index);
        c.set(caret);
        EXPECT_EQ(Value("e:getScriptWaitReason()"), c.reason);
    }
}

TEST_F(LuaMembersTest, ScriptStackListsCallsOldestFirst) {
    Write("sub.iet", "[trophy]\n[stop]\n");
    ASSERT_TRUE(Boot("[trophy]\n[call file=\"sub.iet\"]\n"));
    EXPECT_EQ(Value("e:getScriptStack()"), "{1={file='main.iet',index=0,reservedCommands={}}}");
    // Run executes the trophy tag and the call, which moves the caret into sub.iet and leaves
    // main's frame at index 2, past the call.
    Run();
    ASSERT_EQ(Engine().GetCaret().m_file, "sub.iet");
    // A tag queued from Lua shows in the current frame's reservedCommands with line -1, and its
    // parameter values as strings.
    RunWithEngine("e:enqueueTag{'trophy', n = 1}");
    EXPECT_EQ(Value("e:getScriptStack()"),
              "{1={file='main.iet',index=2,reservedCommands={}},"
              "2={file='sub.iet',index=2,reservedCommands={1={command='trophy',line=-1,parameter={n='1'}}}}}");
    // setScriptStack moves only the current position, unchecked.
    RunWithEngine("e:setScriptStack{file = 'elsewhere.iet', index = -3.5, other = 1}");
    EXPECT_EQ(Engine().GetCaret().m_file, "elsewhere.iet");
    EXPECT_EQ(Engine().GetCaret().m_index, -3);
    EXPECT_EQ(Engine().GetCaret().m_pendingTags.size(), 1u);
    EXPECT_EQ(Engine().GetCallStack().size(), 1u);
    NewLog();
    RunWithEngine("e:setScriptStack('main.iet')");
    EXPECT_EQ(NewLog(), "  Lua: setScriptStackの引数が不正です\n");  // indented by the call
}

TEST_F(LuaMembersTest, ScriptBlocksByLoadedNameAndIndex) {
    ASSERT_TRUE(BootStopped("[trophy at=\"first\"]\n[trophy]\n"));
    NewLog();
    EXPECT_EQ(Value("e:getScriptBlock{file = 'main.iet', index = 0}"),
              "{command='trophy',line=1,parameter={at='first'}}");
    // A fractional index is truncated as well, so 1.7 reads block 1.
    EXPECT_EQ(Value("e:getScriptBlock{file = 'main.iet', index = 1.7}"), "{command='trophy',line=2,parameter={}}");
    const std::string notFound = "Lua: getScriptBlockの引数が不正です。指定されたブロックは見つかりません\n";
    // An index out of range, a name without .iet, a file that is not loaded, and a missing file
    // all give an empty table and the not-found message: only loaded names are looked up.
    for (const char* where : {"{file = 'main.iet', index = 2}", "{file = 'main.iet', index = -1}",
                              "{file = 'main', index = 0}", "{file = 'other.iet'}", "{index = 0}"}) {
        SCOPED_TRACE(where);
        EXPECT_EQ(Value(std::string("e:getScriptBlock") + where), "{}");
        EXPECT_EQ(NewLog(), notFound);
    }
    // An argument that is not a table gives the shorter bad-argument message.
    EXPECT_EQ(Value("e:getScriptBlock('main.iet')"), "{}");
    EXPECT_EQ(NewLog(), "Lua: getScriptBlockの引数が不正です\n");
    Write("other.iet", "[trophy]\n");
    (void)Value("e:getScriptBlock{file = 'other.iet', index = 0}");
    EXPECT_EQ(Engine().GetScripts().count("other.iet"), 0u);  // nothing is loaded
}

TEST_F(LuaMembersTest, DebugSkipTargetsByIndexLineOrLabel) {
    ASSERT_TRUE(BootStopped("[trophy]\n[trophy]\n*mark\n[trophy]\n[trophy]\n[trophy]\n"));
    const std::string notFound =
        "Lua: debugSkipのターゲットを見つけられませんでした。lineパラメータまたはlabelパラメータを確認してください\n";
    const struct {
        const char* target;
        int32_t index;
        std::string log;
    } kCases[] = {
        {"{index = 3, line = 1, label = 'mark'}", 3, ""},  // the index first
        {"{line = 5}", 3, ""},                              // the first block of that line
        {"{line = 99, label = 'mark'}", 2, ""},             // no such line: the label
        {"{label = 'mark', line = 4}", 2, ""},
        {"{line = 99}", 7, notFound},                       // the target stays
        {"{label = 'nomark'}", 7, notFound},
        {"{index = 0}", 0, ""},                             // no skip
        {"'mark'", 7, "Lua: debugSkipの引数が不正です\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.target);
        // The target is set to 7 before each case, so a lookup that fails shows up as the 7
        // staying.
        Engine().SetDebugSkipTarget(7);
        NewLog();
        RunWithEngine(std::string("e:debugSkip") + c.target);
        EXPECT_EQ(Engine().GetDebugSkipTarget(), c.index);
        EXPECT_EQ(NewLog(), c.log);
    }
}

TEST_F(LuaMembersTest, DebugSkipRunsThroughWaitsToItsTarget) {
    // The 100000 ms wait holds the script, so reaching *mark needs the skip to pass through that
    // wait.
    ASSERT_TRUE(Boot("[wait time=100000]\n@\n*mark\n[trophy]\n[stop]\n"));
    Run();
    ASSERT_EQ(Engine().GetCaret().m_status, kStateWait);
    // When the skip ends, the onDebugSkipOut handler records the current frame's index in the
    // global at.
    RunWithEngine("function skipped(e) at = e:getScriptStack()[1].index end\n"
                  "e:setEventHandler{onDebugSkipOut = 'skipped'} e:debugSkip{label = 'mark'}");
    // The frame count is bounded so that a skip that never ends fails the test instead of hanging;
    // the target falls back to 0 once it is reached.
    for (int frame = 0; frame < 4 && Engine().GetDebugSkipTarget() != 0; ++frame) Engine().Update(0);
    EXPECT_EQ(Engine().GetDebugSkipTarget(), 0);
    EXPECT_EQ(Value("at"), "2");
}

TEST_F(LuaMembersTest, DebugWritesOnlyInDebugMode) {
    ASSERT_TRUE(BootStopped("[trophy]\n"));
    // With debug mode on at level 2, messages of level 2 or below are logged and level 3 is not.
    Engine().SetDebug(2, 2);
    NewLog();
    const struct {
        const char* argument;
        const char* log;
    } kCases[] = {
        {"'plain'", "Lua: plain\n"},
        {"{level = 2, data = 'two'}", "Lua: two\n"},
        {"{level = 3, data = 'three'}", ""},  // above the debug level
        {"{data = 'raw', raw = true}", "raw\n"},
        {"{}", "Lua: \n"},
        {"{foo = 1}", "Lua: debugの引数が不正です\n"},
        {"{level = '1', data = 'x'}", "Lua: debugの引数が不正です\n"},
        {"{raw = 1}", "Lua: debugの引数が不正です\n"},
        {"{'data'}", "Lua: debugの引数が不正です\n"},
        {"5", "Lua: debugの引数が不正です\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.argument);
        RunWithEngine(std::string("e:debug(") + c.argument + ")");
        EXPECT_EQ(NewLog(), c.log);
    }
    Engine().SetDebug(0, 3);
    // In mode 0 every case runs again, bad arguments included, and none of them writes anything.
    for (const auto& c : kCases) RunWithEngine(std::string("e:debug(") + c.argument + ")");
    Engine().SetDebug(2, 3);
    EXPECT_EQ(NewLog(), "");  // mode 0: nothing, not even a bad argument
}

TEST_F(LuaMembersTest, IncludeTakesLooseFilesThenThePacks) {
    // Each Lua file adds one to its own global when it runs, so a second run of the same file
    // would show up as 2.
    m_folder.Write("root.pfs", MakeTestPack({{"main.iet", "[trophy]\n"},
                                            {"packed.lua", "packed = (packed or 0) + 1\nfunction p(e) e:tag('trophy') end"},
                                            {"fails.lua", "error('from the pack')"}},
                                           PackLayout{}));
    Write("lib/Loose.lua", "loose = (loose or 0) + 1\nfunction l(e)\n  e:tag('trophy')\nend");
    Write("bad.lua", "ran = (ran or 0) + 1\nerror('failed while running')");
    Write("broken.lua", "x = = 1");
    ASSERT_FALSE(Engine().Boot(false));
    NewLog();
    // The name matches lib/Loose.lua with backslashes as separators and letters in any case, and
    // the log keeps the name as it was given.
    RunWithEngine("e:include('LIB\\\\loose.lua') e:include('packed.lua')");  // folders and case as Windows finds them
    EXPECT_EQ(Value("{loose, packed}"), "{1=1,2=1}");
    EXPECT_EQ(NewLog(), "");
    RunWithEngine("l(e) p(e)");
    EXPECT_EQ(NewLog(), "LIB\\loose.lua(3): [trophy]\n[trophy]\n");  // a packed chunk has no file name, nor the script a line

    // A loose file that ran is not run again from the packs; its error is logged.
    RunWithEngine("e:include('bad.lua')");
    EXPECT_EQ(Value("ran"), "1");
    EXPECT_EQ(NewLog(), "Lua: bad.lua(2): failed while running\n");
    // One that does not load is tried in the packs, where the same loose file fails again.
    RunWithEngine("e:include('broken.lua')");
    EXPECT_EQ(NewLog().find("Lua: [string \"broken.lua\"]:1:"), 0u);
    RunWithEngine("e:include('fails.lua')");
    EXPECT_EQ(NewLog(), "Lua: [string \"fails.lua\"]:1: from the pack\n");
    // A file found neither loose nor in the packs and an argument that is not a string give two
    // different messages.
    RunWithEngine("e:include('nowhere.lua') e:include(7)");
    EXPECT_EQ(NewLog(), "Lua: includeで対象のファイルが見つかりません (no file \"nowhere.lua\" in the packs nor loose in the game folder)\n"
                        "Lua: includeの引数が不正です\n");
}

// A name that is not a Lua file's comes from the packs alone: a loose file
// of that name (a download, a copy) never takes the packed code's place.
TEST_F(LuaMembersTest, IncludeOfAnotherNameReadsOnlyThePacks) {
    m_folder.Write("root.pfs", MakeTestPack({{"main.iet", "[trophy]\n"}, {"logic.txt", "from = 'pack'"}},
                                           PackLayout{}));
    Write("logic.txt", "from = 'loose'");
    Write("loose.txt", "from = 'loose only'");
    ASSERT_FALSE(Engine().Boot(false));
    NewLog();
    // The loose logic.txt is passed over and the packed one runs, so from is 'pack'.
    RunWithEngine("e:include('logic.txt')");
    EXPECT_EQ(Value("from"), "'pack'");
    // loose.txt exists only as a loose file, so it is not found and from keeps the packed value.
    RunWithEngine("e:include('loose.txt')");
    EXPECT_EQ(Value("from"), "'pack'");
    EXPECT_EQ(NewLog(), "Lua: includeで対象のファイルが見つかりません (no file \"loose.txt\" in the packs, where a name "
                        "not ending in \".lua\" is looked for)\n");
}

TEST_F(LuaMembersTest, CountersClockAndRandomNumbers) {
    ASSERT_TRUE(BootStopped("[trophy]\n"));
    for (int frame = 0; frame < 3; ++frame) Engine().Update(0);
    // The frame number is the frame count masked to 31 bits, so it stays a nonnegative Lua
    // integer.
    EXPECT_EQ(Value("e:getFrameNumber()"), std::to_string(Engine().GetFrameCount() & 0x7fffffff));
    // Any failed assert becomes a Lua error and adds a line to the log that is checked below.
    RunWithEngine("for i = 1, 200 do local r = e:random() assert(r >= 0 and r <= 65535 and r % 1 == 0) end\n"
                  "local t = e:now() assert(t >= 0 and t < 2^31)\n"
                  "e:setHttpResponse('reply') e:setHttpResponse(1)");
    // A string is stored in the Lua object's m_response; the number that follows is rejected and
    // leaves "reply" in place.
    EXPECT_EQ(Engine().GetLua().m_response, "reply");
    EXPECT_EQ(NewLog(), "Lua: setHttpResponseの引数が不正です\n");
}

}  // namespace
}  // namespace velmora::test
