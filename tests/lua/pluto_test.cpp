// "pluto": values round-trip through persist and unpersist; damaged text and
// values that cannot travel are Lua errors, never crashes.
#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cstring>
#include <string>

#include "lua/pluto.h"

namespace velmora {
namespace {

class PlutoTest : public testing::Test {
protected:
    PlutoTest() : L(luaL_newstate()) {
        luaL_openlibs(L);
        OpenPluto(L);
    }
    ~PlutoTest() override { lua_close(L); }
    void Run(const char* code) {
        if (luaL_dostring(L, code)) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    }
    // The error message of code, empty when it ran.
    std::string Fails(const char* code) {
        if (!luaL_dostring(L, code)) return "";
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }
    lua_State* L;
};

TEST_F(PlutoTest, PlainValuesRoundTrip) {
    Run("local function trip(v) return pluto.unpersist({}, pluto.persist({}, v)) end\n"
        "for _, v in ipairs{0, -1.5, 1e300, 'a\\0b', '', true, false} do assert(trip(v) == v) end\n"
        "assert(trip(nil) == nil)\n"
        "local n = trip(0/0) assert(n ~= n)\n"
        "local t = trip{1, 2, x = {y = 'z'}, [true] = 3.5}\n"
        "assert(t[1] == 1 and t[2] == 2 and t.x.y == 'z' and t[true] == 3.5)");
}

TEST_F(PlutoTest, CyclesSharedTablesAndMetatablesAreKept) {
    Run("local shared = {}\n"
        "local t = {a = shared, b = shared, mt = setmetatable({}, {__index = function() return 7 end})}\n"
        "t.self = t\n"
        "local r = pluto.unpersist({}, pluto.persist({}, t), true)\n"
        "assert(r.self == r and r.a == r.b and r.a ~= shared)\n"
        "assert(r.mt.anything == 7)");
}

TEST_F(PlutoTest, ClosuresKeepTheirUpvalues) {
    Run("local function counter(start) local n = start return function() n = n + 1 return n end end\n"
        "local c = counter(10) c()\n"
        "local r = pluto.unpersist({}, pluto.persist({}, c), true)\n"
        "assert(r() == 12 and r() == 13 and c() == 12)\n"
        // A function that reaches itself through an upvalue, and a table holding it.
        "local fact fact = function(k) if k <= 1 then return 1 end return k * fact(k - 1) end\n"
        "local t = pluto.unpersist({}, pluto.persist({}, {f = fact, g = fact}), true)\n"
        "assert(t.f(5) == 120 and t.f == t.g)");
}

TEST_F(PlutoTest, FunctionsTravelWithoutBreakpointsAndTakeNewOnes) {
    const char* code = "function f(a)\n  return a + 1\nend";
    ASSERT_EQ(luaL_loadbuffer(L, code, std::strlen(code), "@f.lua"), 0);
    lua_call(L, 0, 0);
    Run("debug.sethalt('@f.lua', 2)\n"
        "local copy = pluto.unpersist({}, pluto.persist({}, f), true)\n"
        "assert(copy(1) == 2)\n"  // no __halt__: the copy carries no HALT
        "debug.clearhalt('')\n"
        "assert(debug.sethalt('@f.lua', 2) == 1)\n"  // the copy is the newest prototype
        "function __halt__() fired = true end\n"
        "f(1) assert(not fired) copy(1) assert(fired)");
}

TEST_F(PlutoTest, PermanentsCarryWhatCannotTravel) {
    Run("local text = pluto.persist({[print] = 'print', [io.stdout] = 'out'}, {p = print, o = io.stdout})\n"
        "local r = pluto.unpersist({print = print, out = io.stdout}, text)\n"
        "assert(r.p == print and r.o == io.stdout)");
    EXPECT_NE(Fails("pluto.persist({}, {print})").find("permanent"), std::string::npos);
    EXPECT_NE(Fails("pluto.persist({}, coroutine.create(function() end))").find("permanent"), std::string::npos);
    EXPECT_NE(Fails("pluto.unpersist({}, pluto.persist({[print] = 1}, print))").find("missing"), std::string::npos);
    EXPECT_NE(Fails("pluto.persist(1, 2)").find("table expected"), std::string::npos);
}

TEST_F(PlutoTest, DamagedTextIsAnError) {
    Run("good = pluto.persist({}, {1, 'two', {3}, function() return 4 end})");
    const char* kCases[] = {
        "''",
        "'XXXX'",
        "good:sub(1, -2)",                   // cut short
        "good .. 'x'",                       // bytes after the value
        "'VPL1\\4\\255\\255\\255\\255\\15'",  // a string longer than the text
        "'VPL1\\6\\1'",                      // a reference to nothing
        "'VPL1\\8\\1x\\0'",                  // a function that is no binary chunk
        "'VPL1\\8\\36' .. string.dump(function() end):sub(1, 12) .. '\\0\\0\\0\\0\\0\\0\\0\\0' .. '\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\255\\255\\255\\127'",  // a code count beyond the bytes
        "'VPL1\\9'",                         // an unknown tag
        "'VPL1\\5\\3' .. string.rep('\\0', 7) .. '\\248\\127\\0\\0\\0'",  // a NaN key
        "'VPL1' .. string.rep('\\5\\2\\5', 300)",  // nested beyond the limit
    };
    for (const char* text : kCases) {
        SCOPED_TRACE(text);
        EXPECT_NE(Fails((std::string("pluto.unpersist({}, ") + text + ", true)").c_str()), "");
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(PlutoTest, FunctionsAreReadOnlyWhenAskedFor) {
    // Bytecode is not verified by Lua: text from a save or a download must not bring code in unasked.
    Run("text = pluto.persist({}, {n = 1, f = function() return 4 end})");
    for (const char* flag : {"", ", false", ", 1", ", 'yes'"}) {
        SCOPED_TRACE(flag);
        EXPECT_NE(Fails((std::string("pluto.unpersist({}, text") + flag + ")").c_str()).find("function"),
                  std::string::npos);
    }
    Run("assert(pluto.unpersist({}, text, true).f() == 4)\n"
        "assert(pluto.unpersist({}, pluto.persist({}, {n = 1})).n == 1)");  // data alone needs no flag
}

}  // namespace
}  // namespace velmora
