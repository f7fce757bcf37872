// Breakpoints of the engine's Lua: debug.sethalt and its companions, the HALT
// instruction calling __halt__, and code that carries or forges a HALT.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lobject.h>
#include <lopcodes.h>
#include <lua.h>
#include <lualib.h>
}

namespace velmora {
namespace {

// Lines 3 to 7 hold f: line 4 is its word 0, line 5 its word 1; the main
// chunk's line 8 is its word 4 and line 9 its word 5.
constexpr char kChunk[] =
    "local x = 1\n"
    "local y = 2\n"
    "function f(a)\n"
    "  local b = a + 1\n"
    "  local c = b * 2\n"
    "  return c\n"
    "end\n"
    "local z = 3\n"
    "result = f(x + y + z)\n";

class BreakpointTest : public testing::Test {
protected:
    BreakpointTest() : L(luaL_newstate()) {
        luaL_openlibs(L);
        Load(kChunk, "@test.lua");
        Run("");  // runs it
    }
    ~BreakpointTest() override { lua_close(L); }
    void Load(const char* code, const char* name) {
        ASSERT_EQ(luaL_loadbuffer(L, code, std::strlen(code), name), 0) << lua_tostring(L, -1);
    }
    // Runs code, or with empty code the function on the stack.
    void Run(const char* code) {
        if (*code && luaL_loadstring(L, code)) ADD_FAILURE() << lua_tostring(L, -1);
        if (lua_pcall(L, 0, 0, 0)) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    }
    std::string Fails(const char* code) {
        if (luaL_loadstring(L, code) == 0 && lua_pcall(L, 0, 0, 0) == 0) return "";
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }
    // The prototype of the global function name.
    Proto* Prototype(const char* name) {
        lua_getglobal(L, name);
        const auto* closure = static_cast<const Closure*>(lua_topointer(L, -1));
        lua_pop(L, 1);
        return closure->l.p;
    }
    lua_State* L;
};

TEST_F(BreakpointTest, LinesAreFoundInTheInnermostFunction) {
    Run("assert(debug.sethalt('@test.lua', 5) == 2)\n"
        "assert(debug.sethalt('@test.lua', 5) == 2)\n"  // once only
        "assert(debug.sethalt('@test.lua', 9) == 6)\n"
        "assert(debug.sethalt('@test.lua', 8) == 5)\n"
        "for _, line in ipairs{3, 10, 100, 0, -1} do assert(debug.sethalt('@test.lua', line) == nil, line) end\n"
        "assert(debug.sethalt('test.lua', 5) == nil and debug.sethalt('@other.lua', 5) == nil)\n"
        "local h = debug.gethalts() assert(#h == 3)\n"
        "local lines = {} for _, e in ipairs(h) do assert(e.s == '@test.lua') lines[e.l] = true end\n"
        "assert(lines[5] and lines[8] and lines[9])\n"
        "local names = debug.getchunknames() assert(names['@test.lua'] == true)\n"
        "debug.clearhalt('anything') assert(#debug.gethalts() == 0)");
    EXPECT_NE(Fails("debug.clearhalt(1)").find("bad argument #1 to 'clearhalt' (string expected, got number)"),
              std::string::npos);
    EXPECT_NE(Fails("debug.sethalt(5, 1)").find("string expected"), std::string::npos);
    EXPECT_NE(Fails("debug.sethalt('@test.lua', 'x')").find("number expected"), std::string::npos);
}

TEST_F(BreakpointTest, NewerChunkCopiesAnswerFirst) {
    Load(kChunk, "@test.lua");
    lua_setglobal(L, "second");
    Run("assert(debug.sethalt('@test.lua', 9) == 6)\n"
        "function __halt__() fired = (fired or 0) + 1 end\n"
        "result = nil second() assert(fired == 1 and result == 14)");
}

TEST_F(BreakpointTest, HaltCallsTheHandlerOncePerPass) {
    Run("debug.sethalt('@test.lua', 5)\n"
        "function __halt__() count = (count or 0) + 1 line = debug.getinfo(2, 'l').currentline f(0) end\n"
        "for _ = 1, 3 do assert(f(1) == 4) end\n"
        "assert(count == 3 and line == 5, tostring(count))");  // f(0) inside the handler fires nothing
    Run("__halt__ = nil");
    const std::string error = Fails("f(1)");
    EXPECT_NE(error.find("halt handler not found: _G.__halt__"), std::string::npos) << error;
    // A handler's own hook stays installed; the old one comes back otherwise.
    Run("function __halt__() debug.sethook(function() hooked = true end, 'l') end\n"
        "f(1) debug.sethook() assert(hooked)\n"
        "debug.clearhalt('') __halt__ = nil assert(f(2) == 6)");
}

TEST_F(BreakpointTest, StatementStartsSkipOperandWords) {
    // g: EQ at 0 and its JMP at 1; h: MOVE at 0, CLOSURE at 1 and its two upvalue MOVEs at 2 and 3.
    Load("function g(a, b)\n local r = a == b\n return r\nend\n"
         "function h(a)\n local up = a\n local k = function() return up + a end\n return k\nend\n",
         "@words.lua");
    Run("");
    // Give the operand words lines of their own, as a compiler might.
    Proto* g = Prototype("g");
    ASSERT_EQ(GET_OPCODE(g->code[1]), OP_JMP);
    for (int pc = 1; pc + 1 < g->sizelineinfo; ++pc) g->lineinfo[pc] = 3;
    Proto* h = Prototype("h");
    ASSERT_EQ(GET_OPCODE(h->code[1]), OP_CLOSURE);
    h->lineinfo[2] = h->lineinfo[3] = 8;
    Run("assert(debug.sethalt('@words.lua', 3) == 1)\n"  // on the EQ
        "assert(debug.sethalt('@words.lua', 8) == 2)\n"  // on the CLOSURE
        "function __halt__() n = (n or 0) + 1 end\n"
        "assert(g(1, 1) == true and g(1, 2) == false and h(3)() == 6 and n == 3)");
}

TEST_F(BreakpointTest, DumpedCodeCarriesNoBreakpoint) {
    Run("debug.sethalt('@test.lua', 5)\n"
        "local copy = loadstring(string.dump(f))\n"
        "assert(copy(1) == 4)\n"  // no __halt__, and no error: the copy has no HALT
        "assert(#debug.gethalts() == 1)");
}

TEST_F(BreakpointTest, ForgedHaltsAreRefused) {
    // The first code word of a dump: the header, the source, four ints and four bytes before the count.
    lua_getglobal(L, "string");
    Run("dumped = string.dump(f)");
    lua_getglobal(L, "dumped");
    size_t size = 0;
    const char* bytes = lua_tolstring(L, -1, &size);
    std::string dump(bytes, size);
    lua_pop(L, 2);
    const size_t sourceSize = std::strlen("@test.lua") + 1;
    const size_t firstWord = 12 + sizeof(size_t) + sourceSize + 4 + 4 + 4 + 4;
    for (uint32_t index : {0u, 5u}) {
        SCOPED_TRACE(index);
        std::string forged = dump;
        const uint32_t halt = index * 16384 + OP_HALT;
        std::memcpy(&forged[firstWord], &halt, sizeof halt);
        ASSERT_NE(luaL_loadbuffer(L, forged.data(), forged.size(), "forged"), 0);
        EXPECT_NE(std::string(lua_tostring(L, -1)).find("bad code"), std::string::npos) << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    // A HALT without an entry that reaches the machine anyway is an error, never a read past the list.
    Proto* f = Prototype("f");
    const Instruction saved = f->code[0];
    f->code[0] = CREATE_ABx(OP_HALT, 0, 3);
    EXPECT_NE(Fails("f(1)").find("breakpoint without an entry"), std::string::npos);
    f->code[0] = saved;
    Run("assert(f(1) == 4)");
}

TEST_F(BreakpointTest, AYieldInTheHandlerPausesTheCoroutineAndTheBreakpointFiresAgain) {
    Run("debug.sethalt('@test.lua', 5)\n"
        "fired = 0\n"
        "function __halt__()\n"
        "  fired = fired + 1 line = debug.getinfo(2, 'l').currentline\n"
        "  if fired == 1 then coroutine.yield('paused') end\n"
        "end\n"
        "local co = coroutine.create(function() return f(1) end)\n"
        "local ok, value = coroutine.resume(co)\n"  // a hook yields no values
        "assert(ok and value == nil and coroutine.status(co) == 'suspended' and fired == 1, tostring(value))\n"
        "ok, value = coroutine.resume(co)\n"
        "assert(ok and value == 4 and coroutine.status(co) == 'dead', tostring(value))\n"
        "assert(fired == 2 and line == 5, fired)");
    // Where nothing can pause (the main thread, or a coroutine inside a C
    // call), the yield is the usual error.
    Run("function __halt__() coroutine.yield() end\n"
        "for _, call in ipairs{function() return pcall(f, 1) end,\n"
        "                      coroutine.wrap(function() return pcall(f, 1) end)} do\n"
        "  local ok, message = call()\n"
        "  assert(not ok and message:find('attempt to yield across metamethod/C%-call boundary'), message)\n"
        "end");
    // An error of the handler meets the error function where it happened.
    Run("function __halt__() error('stopped') end\n"
        "local ok, trace = xpcall(function() return f(1) end, debug.traceback)\n"
        "assert(not ok and trace:find('stopped') and trace:find('__halt__') and trace:find('test.lua:5'), trace)\n"
        "__halt__ = function() end assert(f(1) == 4)");
}

}  // namespace
}  // namespace velmora
