// The close watch: Lua that never returns ends with an error once a close
// waits, wherever it loops (a coroutine, a script's own hook); Lua that
// returns in time, and a script's own hook, are left alone.
#include "lua/lua_close_watch.h"

#include <gtest/gtest.h>
#include <lua.h>

#include "lua/lua.h"
#include "lua/recording_lua_engine.h"
#include "platform/message_queue.h"

namespace velmora {
namespace {

constexpr char kInterrupted[] = "終了が求められたためLuaの実行を中断しました";

class LuaCloseWatchTest : public LuaTest {
protected:
    void TearDown() override {
        platform::MSG message;
        while (platform::PeekMessage(&message, nullptr, 0, 0, platform::PM_REMOVE)) {}
    }
};

TEST_F(LuaCloseWatchTest, EndsLoopsOnlyWhileACloseWaits) {
    // No close waits: a call longer than the look interval runs to its end.
    Run("local t = os.clock() while os.clock() - t < 0.4 do end");
    ASSERT_TRUE(platform::PostMessage(nullptr, platform::WM_CLOSE, 0, 0));
    // A call shorter than the look interval is not touched, close or not:
    // a few watches' worth of instructions, a millisecond even on a loaded
    // machine (a span of processor time may take the interval and more).
    Run("for i = 1, 5 * 10000 do end");
    const struct {
        const char* name;
        const char* code;
    } kLoops[] = {
        {"plain", "while true do end"},
        {"a pcall catching the error inside", "while true do pcall(function() while true do end end) end"},
        {"inside a coroutine", "coroutine.wrap(function() while true do end end)()"},
        {"in a coroutine made before the call", "coroutine.resume(spinner)"},
        {"under the script's own hook", "debug.sethook(function() end, 'l') while true do end"},
        {"under a hook set in the loop", "while true do debug.sethook(function() end, '', 1) end"},
        {"inside the script's own hook", "debug.sethook(function() while true do end end, '', 1) local a = 1"},
    };
    Run("debug.sethook() spinner = coroutine.create(function() while true do end end)");
    for (const auto& loop : kLoops) {
        SCOPED_TRACE(loop.name);
        EXPECT_TRUE(m_lua.DoString(loop.code));
        EXPECT_NE(m_lua.m_response.find(kInterrupted), std::string::npos) << m_lua.m_response;
        lua_sethook(m_lua.GetState(), nullptr, 0, 0);  // not from Lua, which the looping hook would hold
    }
    Run("function spin(e) while true do end end");
    EXPECT_TRUE(m_lua.CallFunction("spin", {}));
    EXPECT_NE(m_lua.m_response.find(kInterrupted), std::string::npos) << m_lua.m_response;
    EXPECT_EQ(lua_getwatch(m_lua.GetState()), nullptr);  // taken away after the call
}

// The script's hook is called as it asked, inside watched calls and after them.
TEST_F(LuaCloseWatchTest, LeavesAScriptsOwnHook) {
    Run("calls = 0 function counter() calls = calls + 1 end debug.sethook(counter, '', 100)");
    Run("for i = 1, 1000 do end assert(debug.gethook() == counter)");
    Run("assert(calls >= 10 and debug.gethook() == counter)");
    EXPECT_EQ(lua_getwatch(m_lua.GetState()), nullptr);
}

}  // namespace
}  // namespace velmora
