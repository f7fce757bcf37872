// The Lua bridge: chunks, calls by dotted name, the three filters, hooks and
// Lua's own log lines, with the engine stood in for by a recorder.
#include "lua/lua.h"

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>

#include "lua/recording_lua_engine.h"
#include "resources/string_helpers.h"
#include "resources/script_block.h"
#include "script/velmora_variables.h"

namespace velmora {
namespace {

TEST_F(LuaTest, DoStringReportsLoadAndRunErrors) {
    // Run asserts success, so x is set before the failing chunks below.
    Run("x = 1 + 1");
    // DoString returns true on failure and leaves the message in m_response. For a syntax error,
    // that message quotes the unexpected token.
    EXPECT_TRUE(m_lua.DoString("x = = 1"));
    EXPECT_NE(m_lua.m_response.find("'='"), std::string::npos) << m_lua.m_response;
    // A runtime error is reported the same way as a load error.
    EXPECT_TRUE(m_lua.DoString("error('boom')"));
    EXPECT_NE(m_lua.m_response.find("boom"), std::string::npos);
    // The earlier failures leave the state usable: x keeps its value, and socket, string and debug
    // are still loaded.
    Run("assert(x == 2 and socket and string and debug)");
}

TEST_F(LuaTest, CallFunctionFindsDottedNamesAndPassesTheObject) {
    // a.b.c records its first argument, the engine object, and the file field of its second, the
    // table built from CallFunction's pairs.
    Run("a = {b = {c = function(e, p) got = tostring(e) .. ':' .. tostring(p and p.file) end}, n = 5}");
    ASSERT_FALSE(m_lua.CallFunction("a.b.c", {}));
    Run("assert(got == 'Engine Object:nil', got)");
    // Each pair becomes a field of the table passed as the second argument.
    ASSERT_FALSE(m_lua.CallFunction("a.b.c", {{"file", "save01.dat"}}));
    Run("assert(got == 'Engine Object:save01.dat', got)");
    // None of these names reaches a function. a.b is a table, missing has no value, a.n.x indexes
    // a number, the name is empty, or a.b.c.d goes on past a function.
    for (const char* name : {"a.b", "missing.f", "a.n.x", "", "a.b.c.d"}) {
        SCOPED_TRACE(name);
        m_lua.m_response.clear();
        EXPECT_TRUE(m_lua.CallFunction(name, {}));
        EXPECT_EQ(m_lua.m_response, "指定されたfunctionが見つかりません");
    }
    // Only the game's own Lua: never a function of C, whatever library holds it.
    Run("mine = {run = print}");
    // Each name resolves to a C function, mine.run included, since it is print under another path.
    // So the check is on the function itself, not on the table it was found in.
    for (const char* name : {"os.exit", "os.execute", "print", "pluto.persist", "socket.tcp", "mine.run"}) {
        SCOPED_TRACE(name);
        m_lua.m_response.clear();
        EXPECT_TRUE(m_lua.CallFunction(name, {}));
        EXPECT_EQ(m_lua.m_response, "指定されたfunctionはゲームのLuaの関数ではありません");
    }
    Run("function fails(e) error('inside') end");
    EXPECT_TRUE(m_lua.CallFunction("fails", {}));
    EXPECT_NE(m_lua.m_response.find("inside"), std::string::npos);
    EXPECT_EQ(lua_gettop(m_lua.GetState()), 0);  // nothing left behind on the stack
}

TEST_F(LuaTest, TagFilterTakesATableOfFunctions) {
    // The tag filter is looked up by the block's name, here print.
    CScriptBlock print("print", 1);
    print.SetAttribute("data", "hello");
    int32_t result = 0;
    // Without a filter the call succeeds and result is left as it was.
    EXPECT_FALSE(m_lua.CallTagFilter(print, result));  // no filter yet
    // The table maps tag names to functions. wait = 3 is not a function, so the wait block below
    // leaves result at 0.
    Install("e:setTagFilter{print = function(e, p) return p.data == 'hello' and 1.9 or 0 end, wait = 3}");
    EXPECT_FALSE(m_lua.CallTagFilter(print, result));
    EXPECT_EQ(result, 1);  // the fraction dropped
    result = 0;
    EXPECT_FALSE(m_lua.CallTagFilter(CScriptBlock("wait"), result));
    EXPECT_EQ(result, 0);
    Install("e:setTagFilter(5)");  // refused: the old filter stays
    EXPECT_NE(m_engine.log.find("setTagFilterの引数が不正です"), std::string::npos) << m_engine.log;
    EXPECT_FALSE(m_lua.CallTagFilter(print, result));
    EXPECT_EQ(result, 1);
    // An error inside the filter makes CallTagFilter return true, with the Lua message in
    // m_response.
    Install("e:setTagFilter{print = function() error('bad filter') end}");
    EXPECT_TRUE(m_lua.CallTagFilter(print, result));
    EXPECT_NE(m_lua.m_response.find("bad filter"), std::string::npos);
}

TEST_F(LuaTest, EventFilterGetsTheNameAndAttributes) {
    // The filter gets the block's name and its attributes as a table of strings, hence tonumber,
    // so n = "2" gives 2.
    Install("e:setEventFilter(function(e, name, p) return name == 'click' and tonumber(p.n) or 0 end)");
    CScriptBlock event("click");
    event.SetAttribute("n", "2");
    int32_t result = 0;
    EXPECT_FALSE(m_lua.CallEventFilter(event, result));
    EXPECT_EQ(result, 2);
    // Numbers past int32 and NaN give INT32_MIN, as the processor's conversion does.
    for (const char* number : {"1e12", "-1e12", "0/0"}) {
        SCOPED_TRACE(number);
        Install((std::string("e:setEventFilter(function() return ") + number + " end)").c_str());
        EXPECT_FALSE(m_lua.CallEventFilter(event, result));
        EXPECT_EQ(result, INT32_MIN);
    }
}

TEST_F(LuaTest, FailingLogFilterIsDropped) {
    int32_t result = 0;
    // The filter returns the line's length, so "abc" gives 3.
    Install("e:setLogFilter(function(e, line) if line == 'boom' then error('x') end return #line end)");
    EXPECT_FALSE(m_lua.CallLogFilter("abc", result));
    EXPECT_EQ(result, 3);
    // The error makes this call fail and removes the filter, as the next call shows by leaving
    // result at 0.
    EXPECT_TRUE(m_lua.CallLogFilter("boom", result));
    result = 0;
    EXPECT_FALSE(m_lua.CallLogFilter("abc", result));  // no filter any more
    EXPECT_EQ(result, 0);
}

TEST_F(LuaTest, SetEventHandlerSetsTheNamedHooks) {
    // Only string values are kept. onClickWait sets the click-wait hook, onSave = 3 leaves the
    // save hook empty, and the unknown key is ignored.
    Install("e:setEventHandler{onClickWait = 'f', onSave = 3, onEnterFrame = 'frame', unknown = 'x'}");
    EXPECT_EQ(m_engine.hooks[static_cast<size_t>(LuaHook::kOnClickWaitIn)], "f");
    EXPECT_EQ(m_engine.hooks[static_cast<size_t>(LuaHook::kOnEnterFrame)], "frame");
    EXPECT_EQ(m_engine.hooks[static_cast<size_t>(LuaHook::kOnSave)], "");
}

TEST_F(LuaTest, LogLinesNameTheirChunkAndFollowTheGate) {
    // Depth 1 indents each line by two spaces. With the recorder's level 3, a level 3 line is
    // written and a level 4 line is not.
    m_engine.depth = 1;
    m_lua.Log(3, "raw text", true);
    m_lua.Log(4, "too deep", true);
    EXPECT_EQ(m_engine.log, "  raw text\n");
    m_engine.log.clear();
    // A member called from a chunk without a file name prefixes its line with "Lua: ".
    Install("e:setTagFilter(1)");
    EXPECT_EQ(m_engine.log, "  Lua: setTagFilterの引数が不正です\n");
    m_engine.log.clear();
    const std::string chunk = "\n\nfunction f(e) e:setLogFilter(0) end";
    ASSERT_FALSE(luaL_loadbuffer(m_lua.GetState(), chunk.data(), chunk.size(), "@data/test.lua"));
    ASSERT_EQ(lua_pcall(m_lua.GetState(), 0, 0, 0), 0);
    ASSERT_FALSE(m_lua.CallFunction("f", {}));
    EXPECT_EQ(m_engine.log, "  data/test.lua(3): setLogFilterの引数が不正です\n");
    // With debug mode 0 even a level 0 line is dropped.
    m_engine.mode = 0;
    m_engine.log.clear();
    m_lua.Log(0, "silent", true);
    EXPECT_EQ(m_engine.log, "");
}

TEST_F(LuaTest, TagTablesBecomeBlocks) {
    const struct {
        const char* table;
        const char* name;
        CScriptBlock::Attributes attributes;
    } kCases[] = {
        {"'wait'", "wait", {}},
        {"{'wait', time = 1000}", "wait", {{"time", "1000"}}},
        {"{time = '0x10'}", "", {{"time", "0x10"}}},  // no element 1: the empty name
        {"{'n', a = 2.7, b = -2.5, c = 12.9, d = -0.5, e = 2147483520}", "n",
         {{"a", "2"}, {"b", "-3"}, {"c", "12"}, {"d", "-1"}, {"e", "2147483520"}}},
        // NaN, infinity and values beyond int32 or a float convert as the processor does.
        {"{'n', a = 0/0, b = 1/0, c = 3e9, d = -1e300, e = 2147483647}", "n",
         {{"a", "-2147483648"}, {"b", "-2147483648"}, {"c", "-2147483648"}, {"d", "-2147483648"},
          {"e", "-2147483648"}}},
        {"{5, [2] = 'x', [1.5] = 'y', [true] = 'z', a = true, b = {}, c = print, 'ignored'}", "", {}},
        {"{[1] = 'first', [2] = 'second'}", "first", {}},
        {"'a\\0b'", "a", {}},  // strings end at their first NUL
    };
    // Each value goes to both tag and enqueueTag, so one expectation covers the run and the queued
    // path. Numbers are floored: 2.7 gives "2", -2.5 gives "-3", -0.5 gives "-1". 2147483647 turns
    // into INT32_MIN while 2147483520 is kept, which matches a pass through float, where the first
    // rounds up to 2^31.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.table);
        m_engine.ran.clear();
        m_engine.queued.clear();
        Install((std::string("e:tag(") + c.table + ") e:enqueueTag(" + c.table + ")").c_str());
        ASSERT_EQ(m_engine.ran.size(), 1u);
        ASSERT_EQ(m_engine.queued.size(), 1u);
        for (const CScriptBlock& block : {m_engine.ran[0], m_engine.queued[0]}) {
            EXPECT_EQ(block.GetName(), c.name);
            EXPECT_EQ(block.GetAttributes(), c.attributes);
            EXPECT_EQ(block.GetLine(), -1);  // a chunk without a file name
            EXPECT_EQ(block.GetSourceFile(), "");
        }
    }
    // Neither a string nor a table: both members refuse, and each logs its line under tag's name.
    for (const char* bad : {"5", "nil", "true", "print"}) {
        SCOPED_TRACE(bad);
        m_engine.log.clear();
        Install((std::string("e:tag(") + bad + ") e:enqueueTag(" + bad + ")").c_str());
        EXPECT_EQ(m_engine.log, "Lua: tagの引数が不正です\nLua: tagの引数が不正です\n");
    }
}

TEST_F(LuaTest, LuaTagsCarryTheirFileAndLineInDebugMode) {
    const std::string chunk = "function f(e)\n\n  e:tag{'here'}\nend";
    ASSERT_FALSE(luaL_loadbuffer(m_lua.GetState(), chunk.data(), chunk.size(), "@data/tags.lua"));
    ASSERT_EQ(lua_pcall(m_lua.GetState(), 0, 0, 0), 0);
    ASSERT_FALSE(m_lua.CallFunction("f", {}));
    m_engine.mode = 0;  // no position without debugging
    ASSERT_FALSE(m_lua.CallFunction("f", {}));
    ASSERT_EQ(m_engine.ran.size(), 2u);
    EXPECT_EQ(m_engine.ran[0].GetLine(), -3);
    EXPECT_EQ(m_engine.ran[0].GetSourceFile(), "data/tags.lua");
    EXPECT_EQ(m_engine.ran[1].GetLine(), -1);
    EXPECT_EQ(m_engine.ran[1].GetSourceFile(), "");
}

TEST_F(LuaTest, MembersTakeExactlyTheirArgumentCount) {
    // Another count is luabind's own error, raised before the member runs.
    Install("assert(not pcall(e.tag, e)) assert(not pcall(e.tag, e, 'a', 'b'))\n"
            "assert(not pcall(e.getFrameNumber, e, 1)) assert(pcall(e.getFrameNumber, e))");
    // None of the calls with a wrong count reached the engine.
    EXPECT_TRUE(m_engine.ran.empty());
}

TEST_F(LuaTest, ObjectsMadeByLuaDoNothing) {
    // An object made by CLua() in Lua has no engine behind it. Each member here returns nil or
    // does nothing, and the checks below show nothing reached the recorder, the hooks or
    // m_response.
    Run("local o = CLua()\n"
        "assert(tostring(o) == 'Engine Object')\n"
        "o:tag('wait') o:enqueueTag(5) o:setTagFilter({}) o:debug('x') o:include('none.lua')\n"
        "o:setEventHandler{onEnterFrame = 'f'} o:setScriptStatus(3) o:setHttpResponse('r')\n"
        "assert(o:var('1+2') == nil and o:getScriptStack() == nil and o:now() == nil)\n"
        "assert(o:getScriptBlock{file = 'x'} == nil and o:random() == nil)");
    EXPECT_TRUE(m_engine.ran.empty());
    EXPECT_TRUE(m_engine.queued.empty());
    EXPECT_EQ(m_engine.log, "");
    EXPECT_EQ(m_engine.hooks[static_cast<size_t>(LuaHook::kOnEnterFrame)], "");
    EXPECT_EQ(m_lua.m_response, "");
}

}  // namespace
}  // namespace velmora
