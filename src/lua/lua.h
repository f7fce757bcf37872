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

class CLuaMemory;
class CScriptBlock;
class CVelmoraInput;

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
    // Runs the code of a script's "lua" block, whose first line is firstLine
    // of file: Lua counts its lines as the script's, its functions name the
    // file, and an error at a line of the block leaves that line in errorLine
    // (else firstLine) and the rest of Lua's text in m_response.
    [[nodiscard]] bool DoScriptBlock(const std::string& code, const std::string& file, int32_t firstLine,
                                     int32_t& errorLine);
    // name may be dotted ("a.b.c") and must name a Lua function, not one of
    // C; parameters, when any, go in a table as the second argument.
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

    // Members of the Lua class "CLua". Each takes exactly its one value (or
    // none), checks its type, reports a bad one with ReportError and returns
    // nil; none raises a Lua error. On an object made by Lua's CLua() (no
    // state, no engine) they do nothing and return nil.
    void setTagFilter(const luabind::object& filter);
    void setEventFilter(const luabind::object& filter);
    void setLogFilter(const luabind::object& filter);
    void setEventHandler(const luabind::object& hooks);
    // Script control (lua_tag_table.cpp, lua_script_control.cpp).
    void tag(const luabind::object& tag);
    void enqueueTag(const luabind::object& tag);
    luabind::object var(const luabind::object& expression);
    luabind::object getScriptStatus();
    void setScriptStatus(const luabind::object& status);
    luabind::object getScriptWaitReason();
    luabind::object getScriptStack();
    void setScriptStack(const luabind::object& position);
    luabind::object getScriptBlock(const luabind::object& where);
    void setHttpResponse(const luabind::object& text);
    luabind::object getFrameNumber();
    luabind::object now();
    luabind::object random();
    // Debugging and more Lua (lua_debug_members.cpp).
    void debugSkip(const luabind::object& target);
    void debug(const luabind::object& what);
    void include(const luabind::object& path);
    // Files, charsets and surfaces (lua_file_members.cpp).
    luabind::object file(const luabind::object& name);
    luabind::object isFileExists(const luabind::object& name);
    void setMagicPath(const luabind::object& mapping);
    luabind::object convertEncoding(const luabind::object& request);
    void bindSurface(const luabind::object& name);
    void bindSurfaceAsync(const luabind::object& name);
    void unbindSurface(const luabind::object& name);
    void clearSurfaceLoadQueue();
    luabind::object isLoadingSurface(const luabind::object& name);
    luabind::object loadPngComments(const luabind::object& name);
    void restoreFontCache(const luabind::object& prefix);
    // Keys, the pointer, touch and image scaling (lua_input_members.cpp).
    luabind::object isPush(const luabind::object& code);
    luabind::object isDown(const luabind::object& code);
    luabind::object isDownEdge(const luabind::object& code);
    luabind::object isUpEdge(const luabind::object& code);
    luabind::object isDecide(const luabind::object& code);
    luabind::object getMousePoint();
    luabind::object getTouchCount();
    luabind::object getTouchPoint();
    void setUseMultiTouch(const luabind::object& limit);
    void setUseTouchHold(const luabind::object& enabled);
    void setFlickSensitivity(const luabind::object& distance);
    void overrideKey(const luabind::object& request);
    void setUseGlobalCapture(const luabind::object& enabled);
    luabind::object initNis(const luabind::object& sharpness);
    // E-mote characters (lua_emote_members.cpp).
    luabind::object createEmoteLayer(const luabind::object& request);
    luabind::object getEmoteLayer(const luabind::object& request);
    luabind::object getEmoteVersion();
    // Programs, the clipboard and other platforms' members (lua_system_members.cpp).
    luabind::object callShellExecute(const luabind::object& request);
    void writeClipboard(const luabind::object& text);
    void dumpMemoryStatus();
    void callOeAPI(const luabind::object& request);

    // A tag table (a name, or a table of [1] = name and attributes) into
    // block, placed at the calling Lua line in debug mode; true when value is
    // neither a string nor a table.
    [[nodiscard]] bool TableToScriptBlock(const luabind::object& value, CScriptBlock& block);
    // {command = name, line = line, parameter = {attributes}}.
    luabind::object ScriptBlockToTable(const CScriptBlock& block);

    lua_State* GetState() const { return m_state; }

    // Why the last call failed, or what Lua's setHttpResponse left; the
    // "calllua" tag and the debug server read it.
    std::string m_response;

private:
    static int OpenLibraries(lua_State* state);  // a new state's libraries and classes; this object is the argument
    void Register();
    // The last resort when Lua raises an error outside any protected call:
    // the error goes to the log and the engine ends the game by its close path.
    void Panic(const std::string& error);
    // lua_pcall with the close watch (lua_close_watch.h) over the call.
    int ProtectedCall(lua_State* state, int32_t argumentCount, int32_t resultCount);
    // Runs body(state) inside one protected call under the close watch: what
    // it pushes as well as the Lua it calls, so that any error, Lua's memory
    // running out included, is left in m_response (true) and never raised
    // where nothing catches it. body holds nothing that needs destroying.
    template <typename Body>
    [[nodiscard]] bool Protect(Body& body);
    // Calls the function on the stack top with this object and argumentCount
    // more values pushed after it, leaving one result.
    void CallWithSelf(lua_State* state, int32_t argumentCount);
    // A key query of the input object as a boolean; nil after a bad argument.
    luabind::object AskKey(const luabind::object& code, const char* member, bool (CVelmoraInput::*query)(int));
    static void PushTable(lua_State* state, const Parameters& entries);  // a new table of string fields
    // Keeps value in the registry under reference, in place of what it held.
    static void Keep(int& reference, const luabind::object& value);
    // Chunk text loaded under chunkName and run on state; true with the Lua
    // error in error when either fails.
    [[nodiscard]] bool RunChunk(lua_State* state, const char* bytes, size_t size, const std::string& chunkName,
                                std::string& error);
    // The engine's charset, UTF-8 when there is no engine.
    int32_t Charset() const;
    static std::string PopError(lua_State* state);  // the error value on the top, taken off

    std::unique_ptr<CLuaMemory> m_memory;  // the state's blocks, bounded; freed after the state
    lua_State* m_state = nullptr;
    ILuaEngine* m_engine = nullptr;
    // The filters' registry references, or LUA_NOREF (-2) for none.
    int m_tagFilter = -2;
    int m_eventFilter = -2;
    int m_logFilter = -2;
};

}  // namespace velmora
