// Lua that never returns must not keep the player from closing the game.
// While the engine runs Lua, the virtual machine's watch (our addition to it)
// looks now and then for a close, quit or termination that waits for the
// main window; once one waits and the call has run for a while, it ends the
// call with a Lua error (reported as Lua errors are), so the frame ends and
// the window acts on it. Lua that returns in time is never touched. The watch
// is apart from the debug hooks: it counts every coroutine's instructions,
// and a game's own hook and the breakpoints keep working beside it.
#pragma once
#include <cstdint>
#include <string>

struct lua_State;

namespace velmora {

class CLuaCloseWatch {
public:
    // Watches from now on, when no call is being watched already; message is
    // the error's text (in the engine's charset).
    CLuaCloseWatch(lua_State* state, std::string message);
    CLuaCloseWatch(const CLuaCloseWatch&) = delete;
    CLuaCloseWatch& operator=(const CLuaCloseWatch&) = delete;
    ~CLuaCloseWatch();  // the outermost one takes its hook away again

    static constexpr int32_t kInstructionsPerHook = 10000;  // between two calls of the watch
    static constexpr uint32_t kLookInterval = 250;  // ms of Lua between two looks for a close

private:
    lua_State* m_state;
    bool m_outermost;
};

}  // namespace velmora
