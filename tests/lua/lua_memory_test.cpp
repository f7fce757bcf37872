// Lua's memory is bounded: a string or table built from data cannot take
// gigabytes; past the bound Lua fails with its memory error, quickly, and
// the state goes on working.
#include "lua/lua_memory.h"

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
#include <sys/resource.h>

#include <ctime>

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
