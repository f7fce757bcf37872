// The close watch: Lua that never returns ends with an error once a close
// waits; Lua that returns in time, and a script's own hook, are left alone.
#include "lua/lua_close_watch.h"

#include <gtest/gtest.h>
#include <lua.h>

#include "lua/lua.h"
#include "lua/recording_lua_engine.h"
#include "platform/sdl/message_queue.h"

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
    // A call shorter than the look interval is not touched, close or not.
    Run("local t = os.clock() while os.clock() - t < 0.05 do end");
    const struct {
        const char* name;
        const char* code;
    } kLoops[] = {
        {"plain", "while true do end"},
        {"a pcall catching the error inside", "while true do pcall(function() while true do end end) end"},
        {"inside a coroutine", "coroutine.wrap(function() while true do end end)()"},
    };
    for (const auto& loop : kLoops) {
        SCOPED_TRACE(loop.name);
        EXPECT_TRUE(m_lua.DoString(loop.code));
        EXPECT_NE(m_lua.m_response.find(kInterrupted), std::string::npos) << m_lua.m_response;
    }
    Run("function spin(e) while true do end end");
    EXPECT_TRUE(m_lua.CallFunction("spin", {}));
    EXPECT_NE(m_lua.m_response.find(kInterrupted), std::string::npos) << m_lua.m_response;
    EXPECT_EQ(lua_gethook(m_lua.GetState()), nullptr);  // taken away after the call
}

TEST_F(LuaCloseWatchTest, LeavesAScriptsOwnHook) {
    Run("calls = 0 debug.sethook(function() calls = calls + 1 end, '', 100)");
    Run("for i = 1, 1000 do end");
    Run("assert(calls > 0 and debug.gethook() ~= nil)");
}

}  // namespace
}  // namespace velmora
