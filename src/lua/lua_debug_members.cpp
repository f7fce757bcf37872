// The members for the game's developers: starting a debug skip, writing
// debug lines, and loading further Lua files.
#include <lauxlib.h>
#include <lua.h>

#include <cstdio>
#include <vector>

#include "lua/lua.h"
#include "lua/lua_values.h"
#include "resources/file.h"
#include "resources/pack_file.h"
#include "resources/read_names.h"
#include "resources/string_helpers.h"

namespace velmora {

void CLua::debugSkip(const luabind::object& target) {
    if (!m_engine) return;
    if (!Holds(target, LUA_TTABLE)) return ReportError(1, "debugSkipの引数が不正です");
    int32_t index = -1;
    int32_t line = -1;
    std::string label;
    ForEachStringKey(target, [&](const std::string& key, const luabind::object& value) {
        if (key == "index" && Holds(value, LUA_TNUMBER)) index = ToInt(value);
        if (key == "line" && Holds(value, LUA_TNUMBER)) line = ToInt(value);
        if (key == "label" && Holds(value, LUA_TSTRING)) label = ToText(value);
    });
    if (index != -1) return m_engine->SetDebugSkipTarget(index);
    const std::string file = m_engine->GetPositions().back().file;
    int32_t found = 0;
    if ((line != -1 && !m_engine->FindLine(file, line, found)) ||
        (!label.empty() && !m_engine->FindLabel(file, label, found)))
        return m_engine->SetDebugSkipTarget(found);
    ReportError(1, "debugSkipのターゲットを見つけられませんでした。lineパラメータまたはlabelパラメータを確認してください");
}

void CLua::debug(const luabind::object& what) {
    if (!m_engine || m_engine->GetDebugMode() == 0) return;  // not even a bad argument is reported
    if (Holds(what, LUA_TSTRING)) return Log(0, ToText(what), false);
    if (!Holds(what, LUA_TTABLE)) return ReportError(1, "debugの引数が不正です");
    int32_t level = 0;
    std::string text;
    bool raw = false;
    bool bad = false;
    for (luabind::iterator it(what), end; it != end; ++it) {
        const luabind::object key = it.key();
        const luabind::object value = *it;
        const std::string name = Holds(key, LUA_TSTRING) ? ToText(key) : std::string();
        if (name == "level" && Holds(value, LUA_TNUMBER))
            level = ToInt(value);
        else if (name == "data" && Holds(value, LUA_TSTRING))
            text = ToText(value);
        else if (name == "raw" && Holds(value, LUA_TBOOLEAN))
            raw = luabind::object_cast<bool>(value);
        else
            bad = true;  // any other key, or one of these with a value of another type
    }
    if (bad) return ReportError(1, "debugの引数が不正です");
    Log(level, text, raw);
}

void CLua::include(const luabind::object& path) {
    if (!m_engine) return;
    if (!Holds(path, LUA_TSTRING)) return ReportError(1, "includeの引数が不正です");
    const std::string name = ToText(path);
    lua_State* state = path.interpreter();  // the calling thread
    std::vector<char> bytes;               // with a zero byte after them
    std::string error;
    // A loose file runs only under a Lua file's name, which the engine never
    // writes: nothing it saved or downloaded is ever run. (Backslashes and
    // names in any case, as the game was written for.)
    CFile loose;
    if (IsLuaFileName(name) && !ReadFileText(loose, name, bytes)) {
        loose.Close();
        // As a Lua file loader does, a first line beginning with "#" is skipped (its newline kept).
        size_t start = 0;
        if (bytes[0] == '#')
            while (start + 1 < bytes.size() && bytes[start] != '\n') ++start;
        const std::string chunkName = "@" + name;
        if (luaL_loadbuffer(state, bytes.data() + start, bytes.size() - 1 - start, chunkName.c_str()) == 0) {
            if (ProtectedCall(state, 0, 0) == 0) return;
            // It ran: running it again from the packs would repeat what it did before it failed.
            return Log(1, PopError(state), false);
        }
        lua_pop(state, 1);  // a load error: the packs may hold a good copy
    }
    // Any other name comes from the packs alone: a download or a copy that
    // took it in the game folder must not replace the game's Lua.
    CVelmoraPackFile packed;
    const bool packsOnly = !IsLuaFileName(name);
    packed.SetPacksOnly(packsOnly);
    if (ReadFileText(packed, name, bytes)) {
        // The name and where it was looked for; Log puts the Lua line that asked first.
        std::vector<char> cause(name.size() + 128);
        std::snprintf(cause.data(), cause.size(),
                      packsOnly ? " (no file \"%s\" in the packs, where a name not ending in \".lua\" is looked for)"
                                : " (no file \"%s\" in the packs nor loose in the game folder)",
                      name.c_str());
        return Log(1, EngineText("includeで対象のファイルが見つかりません", Charset()) + cause.data(), false);
    }
    if (RunChunk(state, bytes.data(), bytes.size() - 1, name, error)) Log(1, error, false);
}

}  // namespace velmora
