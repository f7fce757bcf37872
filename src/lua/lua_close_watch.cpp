// The close watch's hook, on the virtual machine's watch.
#include "lua/lua_close_watch.h"

#include <lauxlib.h>
#include <lua.h>

#include "platform/message_queue.h"
#include "resources/clock.h"

namespace velmora {
namespace {

// Lua runs on the main thread only, one watched call (and the calls nested
// in it) at a time.
int g_depth = 0;
uint32_t g_lastLook = 0;
bool g_closing = false;  // a close was seen: every call from now on ends the Lua call
std::string g_message;

void WatchForClose(lua_State* state, lua_Debug*) {
    if (!g_closing) {
        const uint32_t now = GetTickMilliseconds();
        if (now - g_lastLook < CLuaCloseWatch::kLookInterval) return;
        g_lastLook = now;
        g_closing = platform::IsClosePending();
        if (!g_closing) return;
    }
    // From now on at every instruction: a pcall in the loop catches the error
    // at the place where the count runs out, which a fixed count would find
    // inside that pcall for ever; the next instruction outside it fails too.
    lua_setwatch(state, WatchForClose, 1);
    luaL_where(state, 0);  // the watch has no frame of its own: level 0 is the code it stopped
    lua_pushlstring(state, g_message.data(), g_message.size());
    lua_concat(state, 2);
    lua_error(state);
}

}  // namespace

CLuaCloseWatch::CLuaCloseWatch(lua_State* state, std::string message) : m_state(state), m_outermost(g_depth == 0) {
    ++g_depth;
    if (!m_outermost) return;
    g_lastLook = GetTickMilliseconds();
    g_closing = false;
    g_message = std::move(message);
    lua_setwatch(state, WatchForClose, kInstructionsPerHook);
}

CLuaCloseWatch::~CLuaCloseWatch() {
    --g_depth;
    if (m_outermost) lua_setwatch(m_state, nullptr, 0);
}

}  // namespace velmora
