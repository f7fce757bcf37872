// The engine's one copy of Lua: the language, luabind and the socket core.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
// The socket core's opener, given C linkage to match the C library, is pushed and called below
// like any lua_CFunction.
int luaopen_socket_core(lua_State* L);
}
#include <luabind/luabind.hpp>

namespace {

struct Counter {
    int value = 0;
    int Add(int n) { return value += n; }
};

class LuaVmTest : public testing::Test {
protected:
    // Each test gets a fresh state with the standard libraries, closed again in the destructor.
    LuaVmTest() : L(luaL_newstate()) { luaL_openlibs(L); }
    ~LuaVmTest() override { lua_close(L); }
    // Returns true when the chunk fails to load or to run.
    bool Run(const char* code) { return luaL_dostring(L, code) != 0; }
    std::string Global(const char* name) {
        lua_getglobal(L, name);
        // A missing or non-string global reads as the empty string.
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }
    lua_State* L;
};

TEST_F(LuaVmTest, RunsLua51) {
    ASSERT_FALSE(Run("result = _VERSION .. ' ' .. tostring(#{1, 2, 3})"));
    EXPECT_EQ(Global("result"), "Lua 5.1 3");
}

TEST_F(LuaVmTest, LuabindBindsClassesBothWays) {
    luabind::open(L);
    luabind::module(L)[luabind::class_<Counter>("Counter")
                           .def(luabind::constructor<>())
                           .def("Add", &Counter::Add)
                           .def_readonly("value", &Counter::value)];
    ASSERT_FALSE(Run("c = Counter(); c:Add(40); c:Add(2); result = c.value\n"
                     "function onEvent(name, n) return name .. n end"));
    EXPECT_EQ(Global("result"), "42");
    // call_function passes the C++ values as Lua arguments and converts the result back to
    // std::string.
    const std::string joined = luabind::call_function<std::string>(L, "onEvent", "click", 3);
    EXPECT_EQ(joined, "click3");
    // The Lua error raised inside the call comes back as a luabind::error exception.
    EXPECT_THROW(int ignored = luabind::call_function<int>(L, "error", "boom"); (void)ignored, luabind::error);
}

TEST_F(LuaVmTest, SocketCoreOpens) {
    lua_pushcfunction(L, luaopen_socket_core);
    lua_call(L, 0, 1);
    lua_setglobal(L, "socket");
    ASSERT_FALSE(Run("result = type(socket.tcp) .. ' ' .. socket._VERSION"));
    // Only the start of the text is compared, so any LuaSocket version passes.
    EXPECT_EQ(Global("result").substr(0, 19), "function LuaSocket ");
}

}  // namespace
