// Feeds arbitrary text to pluto.unpersist, with a permanent to map back: any
// damage must be a Lua error, never a crash, a hang or a huge allocation.
#include <cstddef>
#include <cstdint>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "lua/pluto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    velmora::OpenPluto(state);
    lua_getglobal(state, "pluto");
    lua_getfield(state, -1, "unpersist");
    lua_newtable(state);
    lua_getglobal(state, "print");
    lua_setfield(state, -2, "print");
    lua_pushlstring(state, reinterpret_cast<const char*>(data), size);
    lua_pushboolean(state, 1);  // functions too, so that their checks are fuzzed
    (void)lua_pcall(state, 3, 1, 0);  // the value read back is not run: Lua's own checks are no sandbox
    lua_close(state);
    return 0;
}
