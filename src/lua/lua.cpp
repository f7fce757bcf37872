// The Lua state, its two calling operations, the filters and Lua's log lines.
#include "lua/lua.h"

#include <algorithm>
#include <cctype>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <luabind/class.hpp>
#include <luabind/luabind.hpp>

#include <vector>

#include "lua/lua_close_watch.h"
#include "lua/lua_emote_player.h"
#include "lua/lua_memory.h"
#include "lua/lua_values.h"
#include "lua/pluto.h"
#include "resources/float_to_int.h"
#include "resources/string_helpers.h"
#include "script/log_line.h"
#include "resources/script_block.h"

extern "C" int luaopen_socket_core(lua_State* state);

namespace velmora {
namespace {

constexpr char kFunctionNotFound[] = "指定されたfunctionが見つかりません";
constexpr char kNotGameFunction[] = "指定されたfunctionはゲームのLuaの関数ではありません";
constexpr char kInterrupted[] = "終了が求められたためLuaの実行を中断しました";

std::string ToString(const CLua&) { return "Engine Object"; }

// Protected lookup of a dotted name: the parts are the light user data
// argument; leaves the value found, or nil when a part is nil or false.
int LookupDotted(lua_State* state) {
    const auto& parts = *static_cast<const std::vector<std::string>*>(lua_touserdata(state, 1));
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    for (const std::string& part : parts) {
        if (!lua_toboolean(state, -1)) break;  // nil or false: not found
        lua_pushlstring(state, part.data(), part.size());
        lua_gettable(state, -2);  // ordinary indexing, metamethods included
        lua_remove(state, -2);
    }
    if (!lua_toboolean(state, -1)) {
        lua_pop(state, 1);
        lua_pushnil(state);
    }
    return 1;
}

}  // namespace

CLua::CLua() = default;

CLua::CLua(ILuaEngine* engine)
    : m_memory(std::make_unique<CLuaMemory>()), m_state(m_memory->NewState()), m_engine(engine) {
    luaL_openlibs(m_state);
    CLuaMemory::GuardStringRep(m_state);
    luabind::open(m_state);
    Register();
    OpenPluto(m_state);
    // The socket core sets no global of its own.
    lua_pushcfunction(m_state, luaopen_socket_core);
    lua_call(m_state, 0, 1);
    lua_setglobal(m_state, "socket");
}

CLua::~CLua() {
    // The handles hold registry references that must go before the state does.
    m_tagFilter = luabind::object();
    m_eventFilter = luabind::object();
    m_logFilter = luabind::object();
    if (m_state) lua_close(m_state);
}

void CLua::Register() {
    using luabind::class_;
    luabind::module(m_state)[class_<CLua>("CLua")
                                 .def(luabind::constructor<>())
                                 .def("__tostring", &ToString)
                                 .def("setTagFilter", &CLua::setTagFilter)
                                 .def("setEventFilter", &CLua::setEventFilter)
                                 .def("setLogFilter", &CLua::setLogFilter)
                                 .def("setEventHandler", &CLua::setEventHandler)
                                 .def("tag", &CLua::tag)
                                 .def("enqueueTag", &CLua::enqueueTag)
                                 .def("var", &CLua::var)
                                 .def("getScriptStatus", &CLua::getScriptStatus)
                                 .def("setScriptStatus", &CLua::setScriptStatus)
                                 .def("getScriptWaitReason", &CLua::getScriptWaitReason)
                                 .def("getScriptStack", &CLua::getScriptStack)
                                 .def("setScriptStack", &CLua::setScriptStack)
                                 .def("getScriptBlock", &CLua::getScriptBlock)
                                 .def("setHttpResponse", &CLua::setHttpResponse)
                                 .def("getFrameNumber", &CLua::getFrameNumber)
                                 .def("now", &CLua::now)
                                 .def("random", &CLua::random)
                                 .def("debugSkip", &CLua::debugSkip)
                                 .def("debug", &CLua::debug)
                                 .def("include", &CLua::include)
                                 .def("file", &CLua::file)
                                 .def("isFileExists", &CLua::isFileExists)
                                 .def("setMagicPath", &CLua::setMagicPath)
                                 .def("convertEncoding", &CLua::convertEncoding)
                                 .def("bindSurface", &CLua::bindSurface)
                                 .def("bindSurfaceAsync", &CLua::bindSurfaceAsync)
                                 .def("unbindSurface", &CLua::unbindSurface)
                                 .def("clearSurfaceLoadQueue", &CLua::clearSurfaceLoadQueue)
                                 .def("isLoadingSurface", &CLua::isLoadingSurface)
                                 .def("loadPngComments", &CLua::loadPngComments)
                                 .def("restoreFontCache", &CLua::restoreFontCache)
                                 .def("isPush", &CLua::isPush)
                                 .def("isDown", &CLua::isDown)
                                 .def("isDownEdge", &CLua::isDownEdge)
                                 .def("isUpEdge", &CLua::isUpEdge)
                                 .def("isDecide", &CLua::isDecide)
                                 .def("getMousePoint", &CLua::getMousePoint)
                                 .def("getTouchCount", &CLua::getTouchCount)
                                 .def("getTouchPoint", &CLua::getTouchPoint)
                                 .def("setUseMultiTouch", &CLua::setUseMultiTouch)
                                 .def("setUseTouchHold", &CLua::setUseTouchHold)
                                 .def("setFlickSensitivity", &CLua::setFlickSensitivity)
                                 .def("overrideKey", &CLua::overrideKey)
                                 .def("setUseGlobalCapture", &CLua::setUseGlobalCapture)
                                 .def("initNis", &CLua::initNis)
                                 .def("callShellExecute", &CLua::callShellExecute)
                                 .def("writeClipboard", &CLua::writeClipboard)
                                 .def("dumpMemoryStatus", &CLua::dumpMemoryStatus)
                                 .def("callOeAPI", &CLua::callOeAPI)
                                 .def("createEmoteLayer", &CLua::createEmoteLayer)
                                 .def("getEmoteLayer", &CLua::getEmoteLayer)
                                 .def("getEmoteVersion", &CLua::getEmoteVersion)];
    CLuaEmotePlayer::Register(m_state);
}

int32_t CLua::Charset() const { return m_engine ? m_engine->GetCharset() : kCharsetUtf8; }

std::string CLua::PopError(lua_State* state) {
    const char* text = lua_tostring(state, -1);
    std::string error = text ? text : "";
    lua_pop(state, 1);  // the error value would pile up on the stack otherwise
    // "main.iet:12: …", Lua's place in a file, is written as the log writes places: "main.iet(12): …".
    const size_t colon = error.find(':');
    if (colon == 0 || colon == std::string::npos || error.find_first_of(" \"[]", 0) < colon) return error;
    size_t end = colon + 1;
    while (end < error.size() && end < colon + 10 && std::isdigit(static_cast<unsigned char>(error[end]))) ++end;
    if (end == colon + 1 || error.compare(end, 2, ": ") != 0) return error;
    return error.substr(0, colon) + "(" + error.substr(colon + 1, end - colon - 1) + ")" + error.substr(end);
}

int CLua::ProtectedCall(lua_State* state, int32_t argumentCount, int32_t resultCount) {
    const CLuaCloseWatch watch(state, EngineText(kInterrupted, Charset()));
    return lua_pcall(state, argumentCount, resultCount, 0);
}

bool CLua::RunChunk(lua_State* state, const char* bytes, size_t size, const std::string& chunkName,
                    std::string& error) {
    if (luaL_loadbuffer(state, bytes, size, chunkName.c_str()) || ProtectedCall(state, 0, 0)) {
        error = PopError(state);
        return true;
    }
    return false;
}

bool CLua::DoString(const std::string& code) {
    if (!m_state) return true;
    // The chunk is named by its own text, so its source never begins with "@".
    return RunChunk(m_state, code.data(), code.size(), code.c_str(), m_response);
}

bool CLua::DoScriptBlock(const std::string& code, const std::string& file, int32_t firstLine, int32_t& errorLine) {
    errorLine = firstLine;
    if (!m_state) return true;
    // Blank lines before the code make Lua's line numbers the script's.
    std::string chunk(static_cast<size_t>(std::max(firstLine - 1, 0)), '\n');
    chunk += code;
    if (!RunChunk(m_state, chunk.data(), chunk.size(), "@" + file, m_response)) return false;
    // "main.iet(12): attempt to ..." (as PopError writes it) becomes line 12 and "attempt to ...".
    const std::string prefix = file + "(";
    if (m_response.compare(0, prefix.size(), prefix) != 0) return true;
    size_t end = prefix.size();
    int64_t line = 0;
    while (end < m_response.size() && end < prefix.size() + 9 && std::isdigit(static_cast<unsigned char>(m_response[end])))
        line = line * 10 + (m_response[end++] - '0');
    if (end == prefix.size() || m_response.compare(end, 3, "): ") != 0) return true;
    errorLine = static_cast<int32_t>(line);
    m_response.erase(0, end + 3);
    return true;
}

bool CLua::CallWithSelf(int32_t argumentCount) {
    // Stack: function, arguments. The object goes in as the first argument.
    luabind::object(m_state, this).push(m_state);
    lua_insert(m_state, -1 - argumentCount);
    if (ProtectedCall(m_state, argumentCount + 1, 1)) {
        m_response = PopError(m_state);
        return true;
    }
    return false;
}

bool CLua::CallFunction(const std::string& name, const Parameters& parameters) {
    if (!m_state) return true;
    std::vector<std::string> parts;
    SplitString(name.c_str(), parts, ".", "", Charset());
    lua_pushcfunction(m_state, LookupDotted);
    lua_pushlightuserdata(m_state, &parts);
    // A failing lookup (indexing a number, say) counts as not found.
    const bool lookupFailed = ProtectedCall(m_state, 1, 1) != 0;  // metamethods run Lua
    if (lookupFailed || !lua_isfunction(m_state, -1)) {
        lua_pop(m_state, 1);
        m_response = EngineText(kFunctionNotFound, Charset());
        return true;
    }
    // Names come from scripts and saves: they call the game's own Lua, never
    // a function of C (Lua's libraries, pluto, sockets, the engine's bindings).
    if (lua_iscfunction(m_state, -1)) {
        lua_pop(m_state, 1);
        m_response = EngineText(kNotGameFunction, Charset());
        return true;
    }
    if (!parameters.empty()) PushTable(parameters);
    if (CallWithSelf(parameters.empty() ? 0 : 1)) return true;
    lua_pop(m_state, 1);
    return false;
}

void CLua::PushTable(const Parameters& entries) {
    lua_newtable(m_state);
    for (const auto& [key, value] : entries) {
        lua_pushlstring(m_state, key.data(), key.size());
        lua_pushlstring(m_state, value.data(), value.size());
        lua_rawset(m_state, -3);
    }
}

bool CLua::CallFilter(int32_t argumentCount, int32_t& result) {
    if (CallWithSelf(argumentCount)) return true;
    // A result that is not a number leaves result as the caller set it; one
    // beyond int32 (or NaN) converts as the processor does, never undefined.
    if (lua_type(m_state, -1) == LUA_TNUMBER) result = TruncateToInt32(lua_tonumber(m_state, -1));
    lua_pop(m_state, 1);
    return false;
}

bool CLua::CallTagFilter(const CScriptBlock& tag, int32_t& result) {
    if (!m_state || !Holds(m_tagFilter, LUA_TTABLE)) return false;
    m_tagFilter.push(m_state);
    lua_pushlstring(m_state, tag.GetName().data(), tag.GetName().size());
    lua_gettable(m_state, -2);
    lua_remove(m_state, -2);
    if (!lua_isfunction(m_state, -1)) {
        lua_pop(m_state, 1);
        return false;
    }
    PushTable(tag.GetAttributes());
    return CallFilter(1, result);
}

bool CLua::CallEventFilter(const CScriptBlock& event, int32_t& result) {
    if (!m_state || !Holds(m_eventFilter, LUA_TFUNCTION)) return false;
    m_eventFilter.push(m_state);
    lua_pushlstring(m_state, event.GetName().data(), event.GetName().size());
    PushTable(event.GetAttributes());
    return CallFilter(2, result);
}

bool CLua::CallLogFilter(const std::string& line, int32_t& result) {
    if (!m_state || !Holds(m_logFilter, LUA_TFUNCTION)) return false;
    m_logFilter.push(m_state);
    lua_pushlstring(m_state, line.data(), line.size());
    if (CallFilter(1, result)) {
        m_logFilter = luabind::object();
        return true;
    }
    return false;
}

void CLua::Log(int32_t level, const std::string& text, bool raw) {
    if (!m_engine || m_engine->GetDebugMode() == 0 || level > m_engine->GetDebugLevel()) return;
    std::string line = LogIndent(m_engine->GetCallDepth());
    if (!raw) {
        lua_Debug caller{};
        if (m_state && lua_getstack(m_state, 1, &caller) && lua_getinfo(m_state, "Sl", &caller) &&
            caller.source && caller.source[0] == '@')
            line += std::string(caller.source + 1) + "(" + std::to_string(caller.currentline) + "): ";
        else
            line += "Lua: ";
    }
    m_engine->WriteLog(line + text + "\n");
}

void CLua::ReportError(int32_t level, const std::string& message) {
    Log(level, EngineText(message, Charset()), false);
}

void CLua::setTagFilter(const luabind::object& filter) {
    if (!m_engine) return;
    if (!Holds(filter, LUA_TTABLE)) return ReportError(1, "setTagFilterの引数が不正です");
    m_tagFilter = filter;
}

void CLua::setEventFilter(const luabind::object& filter) {
    if (!m_engine) return;
    if (!Holds(filter, LUA_TFUNCTION)) return ReportError(1, "setEventFilterの引数が不正です");
    m_eventFilter = filter;
}

void CLua::setLogFilter(const luabind::object& filter) {
    if (!m_engine) return;
    if (!Holds(filter, LUA_TFUNCTION)) return ReportError(1, "setLogFilterの引数が不正です");
    m_logFilter = filter;
}

void CLua::setEventHandler(const luabind::object& hooks) {
    if (!m_engine) return;
    if (!Holds(hooks, LUA_TTABLE)) return ReportError(1, "setEventHandlerの引数が不正です");
    static const struct {
        const char* key;
        LuaHook hook;
    } kHooks[] = {{"onEnterFrame", LuaHook::kOnEnterFrame},   {"onClickWait", LuaHook::kOnClickWaitIn},
                  {"onClickWaitIn", LuaHook::kOnClickWaitIn}, {"onClickWaitOut", LuaHook::kOnClickWaitOut},
                  {"onSave", LuaHook::kOnSave},               {"onLoad", LuaHook::kOnLoad},
                  {"onInputEvent", LuaHook::kOnInputEvent},   {"onDebugSkipOut", LuaHook::kOnDebugSkipOut}};
    ForEachStringKey(hooks, [&](const std::string& key, const luabind::object& value) {
        if (!Holds(value, LUA_TSTRING)) return;
        for (const auto& entry : kHooks)
            if (key == entry.key) m_engine->SetHookName(entry.hook, ToText(value));
    });
}

}  // namespace velmora
