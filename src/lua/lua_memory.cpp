// The bounded allocator of the Lua state.
#include "lua/lua_memory.h"

#include <lauxlib.h>
#include <lua.h>

#include <cstdio>
#include <cstdlib>

#include "lua/lua_values.h"

namespace velmora {
namespace {

// string.rep(s, n, ...) through the original (upvalue 1), unless its result
// would not fit in what the memory has left.
int GuardedRep(lua_State* state) {
    size_t length = 0;
    luaL_checklstring(state, 1, &length);
    const lua_Number count = luaL_checknumber(state, 2);
    void* memory = nullptr;
    if (lua_getallocf(state, &memory) == &CLuaMemory::Allocate && count > 0 &&
        static_cast<lua_Number>(length) * count > static_cast<lua_Number>(static_cast<CLuaMemory*>(memory)->GetLeft())) {
        lua_pushliteral(state, "not enough memory");
        return lua_error(state);
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    return 1;
}

}  // namespace

void CLuaMemory::GuardStringRep(lua_State* state) {
    lua_getglobal(state, "string");
    if (lua_istable(state, -1)) {
        lua_getfield(state, -1, "rep");
        lua_pushcclosure(state, GuardedRep, 1);
        lua_setfield(state, -2, "rep");
    }
    lua_pop(state, 1);
}

int CLuaMemory::Panic(lua_State* state) {
    const std::string error = ErrorText(state, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", error.c_str());
    void* memory = nullptr;
    if (lua_getallocf(state, &memory) == &CLuaMemory::Allocate) {
        const auto& handler = static_cast<CLuaMemory*>(memory)->m_panicHandler;
        if (handler) handler(error);
    }
    return 0;
}

lua_State* CLuaMemory::NewState() {
    lua_State* state = lua_newstate(&CLuaMemory::Allocate, this);
    if (state) lua_atpanic(state, Panic);
    return state;
}

// Lua gives the old size of every block it frees or resizes (0 with no block).
void* CLuaMemory::Allocate(void* memory, void* block, size_t oldSize, size_t newSize) {
    CLuaMemory& self = *static_cast<CLuaMemory*>(memory);
    if (newSize == 0) {
        std::free(block);
        self.m_used -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && newSize - oldSize > self.m_limit - self.m_used) return nullptr;  // Lua raises its memory error
    void* resized = std::realloc(block, newSize);
    if (resized) self.m_used = self.m_used - oldSize + newSize;
    return resized;
}

}  // namespace velmora
