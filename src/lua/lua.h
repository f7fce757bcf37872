// The engine's one Lua 5.1 state and the road between it and the engine:
// chunks run, global functions called with this object as their first
// argument, and the tag, event and log filters that scripts install.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <luabind/object.hpp>

#include "lua/lua_engine.h"

struct lua_State;

namespace velmora {

class CScriptBlock;

class CLua {
public:
    using Parameters = std::map<std::string, std::string>;

    CLua();  // what Lua's CLua() makes: no state and no engine
    explicit CLua(ILuaEngine* engine);
    CLua(const CLua&) = delete;
    CLua& operator=(const CLua&) = delete;
    virtual ~CLua();

    // Each true on failure, with the reason left in m_response.
    [[nodiscard]] bool DoString(const std::string& code);
    // name may be dotted ("a.b.c"); parameters, when any, go in a table as the second argument.
    [[nodiscard]] bool CallFunction(const std::string& name, const Parameters& parameters);
    // The filters write result only when their function ran and returned a number.
    [[nodiscard]] bool CallTagFilter(const CScriptBlock& tag, int32_t& result);
    [[nodiscard]] bool CallEventFilter(const CScriptBlock& event, int32_t& result);
    // A failing log filter is dropped, so the next line is not filtered.
    [[nodiscard]] bool CallLogFilter(const std::string& line, int32_t& result);

    // A log line of Lua code: the engine's gate and indent, then (unless raw)
    // "file(line): " of the calling chunk or "Lua: ", then text.
    void Log(int32_t level, const std::string& text, bool raw);
    // A bad argument of a Lua member; message is UTF-8.
    void ReportError(int32_t level, const std::string& message);

    // Members of the Lua class "CLua".
    void setTagFilter(const luabind::object& filter);
    void setEventFilter(const luabind::object& filter);
    void setLogFilter(const luabind::object& filter);
    void setEventHandler(const luabind::object& hooks);

    lua_State* GetState() const { return m_state; }

    std::string m_response;  // why the last call failed; the "calllua" tag and the debug server read it

private:
    void Register();
    // Calls the function on the stack top with this object and argumentCount
    // more values pushed after it; true on a Lua error.
    [[nodiscard]] bool CallWithSelf(int32_t argumentCount);
    [[nodiscard]] bool CallFilter(int32_t argumentCount, int32_t& result);
    void PushTable(const Parameters& entries);  // a new table of string fields
    std::string PopError();

    lua_State* m_state = nullptr;
    ILuaEngine* m_engine = nullptr;
    luabind::object m_tagFilter;
    luabind::object m_eventFilter;
    luabind::object m_logFilter;
};

}  // namespace velmora
