// Tags as Lua writes and reads them, and the members that run or queue them.
#include <lauxlib.h>
#include <lua.h>

#include <cfloat>
#include <cmath>

#include "lua/lua.h"
#include "lua/lua_values.h"
#include "resources/float_to_int.h"
#include "resources/script_block.h"

namespace velmora {
namespace {

// A number attribute: single precision, rounded down, then int32 as the
// processor truncates (2.7 is "2", -2.5 is "-3", NaN and huge values INT32_MIN).
std::string NumberAttribute(double number) {
    if (!(std::fabs(number) <= FLT_MAX)) return std::to_string(INT32_MIN);  // no float holds it
    return std::to_string(TruncateToInt32(std::floor(static_cast<float>(number))));
}

}  // namespace

bool CLua::TableToScriptBlock(const luabind::object& value, CScriptBlock& block) {
    const int type = TypeOf(value);
    if (type != LUA_TSTRING && type != LUA_TTABLE) return true;
    // A negative line keeps the tag from the tag filter and makes error
    // lines name the Lua file.
    block.SetLine(-1);
    lua_State* caller = value.interpreter();
    lua_Debug where{};
    if (m_engine->GetDebugMode() != 0 && lua_getstack(caller, 1, &where) && lua_getinfo(caller, "Sl", &where) &&
        where.source && where.source[0] == '@') {
        block.SetSourceFile(where.source + 1);
        block.SetLine(static_cast<int32_t>(0u - static_cast<uint32_t>(where.currentline)));  // no line info: 1
    }
    if (type == LUA_TSTRING) {
        block.SetName(ToText(value));
        return false;
    }
    for (luabind::iterator it(value), end; it != end; ++it) {
        const luabind::object key = it.key();
        const luabind::object item = *it;
        const int itemType = TypeOf(item);
        if (Holds(key, LUA_TNUMBER)) {
            if (ToNumber(key) == 1 && itemType == LUA_TSTRING) block.SetName(ToText(item));
        } else if (Holds(key, LUA_TSTRING)) {
            if (itemType == LUA_TSTRING)
                block.SetAttribute(ToText(key), ToBytes(item));  // all of it: "a\0b.dat" must not become "a"
            else if (itemType == LUA_TNUMBER)
                block.SetAttribute(ToText(key), NumberAttribute(ToNumber(item)));
        }
    }
    return false;
}

luabind::object CLua::ScriptBlockToTable(const CScriptBlock& block) {
    luabind::object table = luabind::newtable(m_state);
    table["command"] = block.GetName();
    table["line"] = block.GetLine();
    luabind::object parameters = luabind::newtable(m_state);
    for (const auto& [key, value] : block.GetAttributes()) parameters[key] = value;
    table["parameter"] = parameters;
    return table;
}

void CLua::tag(const luabind::object& value) {
    if (!m_engine) return;
    CScriptBlock block;
    if (TableToScriptBlock(value, block)) return ReportError(1, "tagの引数が不正です");
    m_engine->RunTagFromLua(block);
}

void CLua::enqueueTag(const luabind::object& value) {
    if (!m_engine) return;
    CScriptBlock block;
    if (TableToScriptBlock(value, block)) return ReportError(1, "tagの引数が不正です");
    m_engine->QueueTagFromLua(block);
}

}  // namespace velmora
