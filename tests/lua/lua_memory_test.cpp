// Lua's memory is bounded: a string or table built from data cannot take
// gigabytes; past the bound Lua fails with its memory error, quickly, and
// the state goes on working. Every road of the engine into Lua survives
// Lua's memory running out at any allocation, and an error outside any
// protected call ends the game through the engine, not silently.
#include "lua/lua_memory.h"

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
#include <sys/resource.h>

#include <ctime>
#include <functional>

#include "lua/lua.h"
#include "lua/recording_lua_engine.h"

namespace velmora {
namespace {

TEST_F(LuaTest, AStringOrTableBeyondTheBoundFailsWithTheMemoryError) {
    const struct {
        const char* code;
        bool atOnce;  // fails before building anything
    } kHungry[] = {
        {"x = string.rep('ab', 5e8)", true},                // a gigabyte in one string
        {"x = string.rep(string.rep('a', 1e6), 1e3)", true},  // a long piece, fewer times
        {"t = {} for i = 1, 1e8 do t[i] = i end", false},   // a table of a hundred million slots
        {"s = 'a' for i = 1, 40 do s = s .. s end", false}, // doubling
    };
    for (const auto& c : kHungry) {
        SCOPED_TRACE(c.code);
        const std::clock_t start = std::clock();  // processor time: a busy machine does not stretch it
        EXPECT_TRUE(m_lua.DoString(c.code));
        const std::clock_t took = std::clock() - start;
        EXPECT_NE(m_lua.m_response.find("not enough memory"), std::string::npos) << m_lua.m_response;
        if (c.atOnce) {
            EXPECT_LT(took * 1000 / CLOCKS_PER_SEC, 1000);  // 9.5 s copying pieces before
        }
        EXPECT_FALSE(m_lua.DoString("x, t, s = nil collectgarbage() y = string.rep('ab', 1000) assert(#y == 2000)"));  // still working
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss / 1024, 600);  // peak megabytes: the bound and the program, never the gigabyte
}

// Installed over a state's allocation function: from the allocation number
// failAt on (counting from 1) every one that asks for more memory fails, as
// at the bound; the old function comes back at the end.
class FailingAllocations {
public:
    FailingAllocations(lua_State* state, int failAt) : m_state(state), m_failAt(failAt) {
        m_inner = lua_getallocf(state, &m_innerData);
        lua_setallocf(state, &Allocate, this);
    }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
    ~FailingAllocations() { lua_setallocf(m_state, m_inner, m_innerData); }
    bool Failed() const { return m_count >= m_failAt; }

private:
    static void* Allocate(void* data, void* block, size_t oldSize, size_t newSize) {
        auto& self = *static_cast<FailingAllocations*>(data);
        if (newSize > oldSize && ++self.m_count >= self.m_failAt) return nullptr;
        return self.m_inner(self.m_innerData, block, oldSize, newSize);
    }

    lua_State* m_state;
    int m_failAt;
    int m_count = 0;
    lua_Alloc m_inner = nullptr;
    void* m_innerData = nullptr;
};

// Without the engine's protection a failing allocation while it pushes a
// function's arguments (or a number's text as an error) is an error outside
// any protected call, which ends the process: this test would not finish.
TEST(LuaMemory, EveryEngineCallIntoLuaSurvivesEachFailingAllocation) {
    CScriptBlock tag("print");
    tag.SetAttribute("data", "hello");
    int32_t result = 0;
    int32_t line = 0;
    const struct {
        const char* what;
        const char* setup;  // Lua run first, with memory, then install(e) with the engine object
        std::function<bool(CLua&)> call;  // true on failure
        const char* error;  // of the call when memory does not run out; null when it succeeds
    } kCalls[] = {
        {"a chunk", "", [](CLua& lua) { return lua.DoString("t = {1, 2, 'x' .. 3}"); }, nullptr},
        {"a script's Lua block", "",
         [&](CLua& lua) { return lua.DoScriptBlock("u = {}\nu[1] = 'a' .. 1", "main.iet", 3, line); }, nullptr},
        {"a function by name", "function f(e) t = {e} end", [](CLua& lua) { return lua.CallFunction("f", {}); },
         nullptr},
        {"a dotted name with parameters", "a = {b = function(e, p) t = p.file .. '!' end}",
         [](CLua& lua) { return lua.CallFunction("a.b", {{"file", "save01.dat"}}); }, nullptr},
        {"a name found by a metamethod",
         "m = setmetatable({}, {__index = function(_, k) return function() t = k .. '!' end end})",
         [](CLua& lua) { return lua.CallFunction("m.f", {}); }, nullptr},
        {"a name not found", "", [](CLua& lua) { return lua.CallFunction("missing.f", {}); },
         "指定されたfunctionが見つかりません"},
        {"a function raising a number", "function fails() error(42, 0) end",
         [](CLua& lua) { return lua.CallFunction("fails", {}); }, "42"},
        {"the tag filter", "function install(e) e:setTagFilter{print = function(e, p) return #p.data end} end",
         [&](CLua& lua) { return lua.CallTagFilter(tag, result); }, nullptr},
        {"the event filter", "function install(e) e:setEventFilter(function(e, name, p) return #name end) end",
         [&](CLua& lua) { return lua.CallEventFilter(tag, result); }, nullptr},
        {"the log filter", "function install(e) e:setLogFilter(function(e, line) return #line end) end",
         [&](CLua& lua) { return lua.CallLogFilter("a line", result); }, nullptr},
    };
    for (const auto& c : kCalls) {
        SCOPED_TRACE(c.what);
        RecordingEngine engine;
        CLua lua(&engine);
        lua_State* state = lua.GetState();
        bool reachedTheEnd = false;
        for (int failAt = 1; failAt < 1000 && !reachedTheEnd; ++failAt) {
            SCOPED_TRACE(failAt);
            ASSERT_FALSE(lua.DoString(std::string("function install(e) end ") + c.setup)) << lua.m_response;
            ASSERT_FALSE(lua.CallFunction("install", {})) << lua.m_response;
            lua.m_response.clear();
            bool failed = false;
            {
                const FailingAllocations failing(state, failAt);
                failed = c.call(lua);
                reachedTheEnd = !failing.Failed();
            }
            EXPECT_EQ(lua_gettop(state), 0);  // nothing left on the stack
            const std::string expected = c.error ? c.error : "";
            if (reachedTheEnd) {
                EXPECT_EQ(failed, c.error != nullptr);
                EXPECT_EQ(lua.m_response, expected);
            } else if (failed && lua.m_response != expected) {
                EXPECT_EQ(lua.m_response, "not enough memory");  // logged as other Lua errors are
            }
            EXPECT_FALSE(lua.DoString("assert(#string.rep('ab', 1000) == 2000)")) << lua.m_response;  // still working
        }
        EXPECT_TRUE(reachedTheEnd);
    }
}

// An error outside any protected call (which the engine never lets happen)
// goes to the engine, which ends the game by its close path; Lua alone would
// write only standard error and end the process.
TEST_F(LuaTest, AnErrorOutsideAnyProtectedCallGoesToTheEngine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            lua_pushliteral(m_lua.GetState(), "boom");
            lua_error(m_lua.GetState());
        },
        testing::ExitedWithCode(1), "ended after: boom");
    EXPECT_EXIT(
        {
            lua_pushnumber(m_lua.GetState(), 42);
            lua_error(m_lua.GetState());
        },
        testing::ExitedWithCode(1), "ended after: 42");
}

TEST(LuaMemory, RefusesOnlyWhatGoesBeyondTheLimitInAll) {
    CLuaMemory memory(1 << 20);
    lua_State* state = memory.NewState();
    ASSERT_NE(state, nullptr);
    luaL_openlibs(state);
    EXPECT_GT(memory.GetUsed(), 0u);
    EXPECT_EQ(luaL_dostring(state, "x = string.rep('a', 100000)"), 0);
    EXPECT_NE(luaL_dostring(state, "y = string.rep('a', 2000000)"), 0);
    EXPECT_STREQ(lua_tostring(state, -1), "not enough memory");
    lua_close(state);
    EXPECT_EQ(memory.GetUsed(), 0u);  // every block given back counted out
}

}  // namespace
}  // namespace velmora
