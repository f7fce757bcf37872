// The Lua state, its two calling operations, the filters and Lua's log lines.
#include "lua/lua.h"

#include <algorithm>
#include <cctype>
#include <new>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <luabind/class.hpp>
#include <luabind/exception_handler.hpp>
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

// A member whose memory cannot be had (a file's bytes, a tag's text, a
// picture) fails as Lua's own allocations do, with Lua's words: the call
// ends with that error and the game goes on.
void TranslateMemoryShortage(lua_State* state, const std::bad_alloc&) { lua_pushliteral(state, "not enough memory"); }

// Pushes the value of a dotted name and returns true when plain tables lead
// to it, so no metamethod can run (nor a C call nest); else pushes nothing.
bool FindPlain(lua_State* state, const std::vector<std::string>& parts) {
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    for (const std::string& part : parts) {
        if (!lua_istable(state, -1)) {
            lua_pop(state, 1);
            return false;
        }
        lua_pushlstring(state, part.data(), part.size());
        lua_rawget(state, -2);  // what lua_gettable gives too, whenever it is not nil
        lua_remove(state, -2);
    }
    if (!lua_isnil(state, -1)) return true;
    lua_pop(state, 1);
    return false;
}

// Lookup of a dotted name by ordinary indexing, under its own lua_pcall: the
// parts are the light user data argument; leaves the value found, or nil
// when a part is nil or false.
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

// A filter's result: one that is not a number leaves result as the caller
// set it; one beyond int32 (or NaN) converts as the processor does, never undefined.
void TakeFilterResult(lua_State* state, int32_t& result) {
    if (lua_type(state, -1) == LUA_TNUMBER) result = TruncateToInt32(lua_tonumber(state, -1));
}

}  // namespace

CLua::CLua() = default;

CLua::CLua(ILuaEngine* engine)
    : m_memory(std::make_unique<CLuaMemory>()), m_state(m_memory->NewState()), m_engine(engine) {
    // Without memory for its libraries the state is of no use: the object then does nothing.
    if (m_state && lua_cpcall(m_state, OpenLibraries, this) != 0) {
        lua_close(m_state);
        m_state = nullptr;
    }
    if (m_state) m_memory->SetPanicHandler([this](const std::string& error) { Panic(error); });
}

// The filters' registry references go with the state. The finalizers of a
// game's objects run then, as the engine's members go: what they call of
// the engine does nothing.
CLua::~CLua() {
    m_engine = nullptr;
    if (!m_state) return;
    m_memory->OpenClosingReserve();
    lua_close(m_state);
}

int CLua::OpenLibraries(lua_State* state) {
    luaL_openlibs(state);
    CLuaMemory::GuardStringRep(state);
    luabind::open(state);
    static const bool translated =  // once for the process: the handlers are luabind's own list
        (luabind::register_exception_handler<std::bad_alloc>(&TranslateMemoryShortage), true);
    (void)translated;
    static_cast<CLua*>(lua_touserdata(state, 1))->Register();
    OpenPluto(state);
    // The socket core sets no global of its own.
    lua_pushcfunction(state, luaopen_socket_core);
    lua_call(state, 0, 1);
    lua_setglobal(state, "socket");
    return 0;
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

void CLua::Panic(const std::string& error) {
    m_state = nullptr;  // it may be anywhere in a call: nothing runs on it again (and it is never closed)
    m_response = error;
    if (m_engine) m_engine->EndAfterLuaPanic(error);
}

int32_t CLua::Charset() const { return m_engine ? m_engine->GetCharset() : kCharsetUtf8; }

std::string CLua::PopError(lua_State* state) {
    std::string error = ErrorText(state, -1);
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

template <typename Body>
bool CLua::Protect(Body& body) {
    const lua_CFunction run = [](lua_State* state) {
        (*static_cast<Body*>(lua_touserdata(state, 1)))(state);
        return 0;
    };
    const CLuaCloseWatch watch(m_state, EngineText(kInterrupted, Charset()));
    if (lua_cpcall(m_state, run, &body) == 0) return false;
    m_response = PopError(m_state);
    return true;
}

bool CLua::RunChunk(lua_State* state, const char* bytes, size_t size, const std::string& chunkName,
                    std::string& error) {
    // Both protected: the loader catches its own errors, memory ones included.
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

void CLua::CallWithSelf(lua_State* state, int32_t argumentCount) {
    // Stack: function, arguments. The object goes in as the first argument.
    luabind::object(state, this).push(state);
    lua_insert(state, -1 - argumentCount);
    lua_call(state, argumentCount + 1, 1);
}

bool CLua::CallFunction(const std::string& name, const Parameters& parameters) {
    if (!m_state) return true;
    std::vector<std::string> parts;
    SplitString(name.c_str(), parts, ".", "", Charset());
    const char* refusal = nullptr;
    auto call = [&](lua_State* state) {
        if (!FindPlain(state, parts)) {
            lua_pushcfunction(state, LookupDotted);
            lua_pushlightuserdata(state, &parts);
            // A failing lookup (indexing a number, say) counts as not found;
            // Lua's memory running out does not.
            const int lookup = lua_pcall(state, 1, 1, 0);  // metamethods run Lua
            if (lookup == LUA_ERRMEM) lua_error(state);
            if (lookup != 0) {
                refusal = kFunctionNotFound;
                return;
            }
        }
        if (!lua_isfunction(state, -1)) {
            refusal = kFunctionNotFound;
            return;
        }
        // Names come from scripts and saves: they call the game's own Lua,
        // never a function of C (Lua's libraries, pluto, sockets, the engine's bindings).
        if (lua_iscfunction(state, -1)) {
            refusal = kNotGameFunction;
            return;
        }
        if (!parameters.empty()) PushTable(state, parameters);
        CallWithSelf(state, parameters.empty() ? 0 : 1);
    };
    if (Protect(call)) return true;
    if (!refusal) return false;
    m_response = EngineText(refusal, Charset());
    return true;
}

void CLua::PushTable(lua_State* state, const Parameters& entries) {
    lua_newtable(state);
    for (const auto& [key, value] : entries) {
        lua_pushlstring(state, key.data(), key.size());
        lua_pushlstring(state, value.data(), value.size());
        lua_rawset(state, -3);
    }
}

bool CLua::CallTagFilter(const CScriptBlock& tag, int32_t& result) {
    if (!m_state || m_tagFilter == LUA_NOREF) return false;
    auto call = [&](lua_State* state) {
        lua_rawgeti(state, LUA_REGISTRYINDEX, m_tagFilter);
        lua_pushlstring(state, tag.GetName().data(), tag.GetName().size());
        lua_gettable(state, -2);
        if (!lua_isfunction(state, -1)) return;
        PushTable(state, tag.GetAttributes());
        CallWithSelf(state, 1);
        TakeFilterResult(state, result);
    };
    return Protect(call);
}

bool CLua::CallEventFilter(const CScriptBlock& event, int32_t& result) {
    if (!m_state || m_eventFilter == LUA_NOREF) return false;
    auto call = [&](lua_State* state) {
        lua_rawgeti(state, LUA_REGISTRYINDEX, m_eventFilter);
        lua_pushlstring(state, event.GetName().data(), event.GetName().size());
        PushTable(state, event.GetAttributes());
        CallWithSelf(state, 2);
        TakeFilterResult(state, result);
    };
    return Protect(call);
}

bool CLua::CallLogFilter(const std::string& line, int32_t& result) {
    if (!m_state || m_logFilter == LUA_NOREF) return false;
    auto call = [&](lua_State* state) {
        lua_rawgeti(state, LUA_REGISTRYINDEX, m_logFilter);
        lua_pushlstring(state, line.data(), line.size());
        CallWithSelf(state, 1);
        TakeFilterResult(state, result);
    };
    if (!Protect(call)) return false;
    // Its registry entry stays until the state closes: releasing it could
    // need memory, which may be what just ran out.
    m_logFilter = LUA_NOREF;
    return true;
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

void CLua::Keep(int& reference, const luabind::object& value) {
    lua_State* state = value.interpreter();  // the calling thread
    value.push(state);
    const int kept = luaL_ref(state, LUA_REGISTRYINDEX);
    luaL_unref(state, LUA_REGISTRYINDEX, reference);
    reference = kept;
}

void CLua::setTagFilter(const luabind::object& filter) {
    if (!m_engine) return;
    if (!Holds(filter, LUA_TTABLE)) return ReportError(1, "setTagFilterの引数が不正です");
    Keep(m_tagFilter, filter);
}

void CLua::setEventFilter(const luabind::object& filter) {
    if (!m_engine) return;
    if (!Holds(filter, LUA_TFUNCTION)) return ReportError(1, "setEventFilterの引数が不正です");
    Keep(m_eventFilter, filter);
}

void CLua::setLogFilter(const luabind::object& filter) {
    if (!m_engine) return;
    if (!Holds(filter, LUA_TFUNCTION)) return ReportError(1, "setLogFilterの引数が不正です");
    Keep(m_logFilter, filter);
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
