// Tags that reach beyond the tag language or serve the game's developers:
// "calllua" calls a Lua function of the game.
#include "lua/lua.h"
#include "script/engine/velmora.h"
#include "tags/tag_attributes.h"
#include "tags/tag_table.h"

namespace velmora {

namespace {
const TagEntry kDebugTags[] = {
    {"calllua", &CVelmora::TagCalllua},
};
}  // namespace

TagTable DebugTags() { return kDebugTags; }

// The function gets the bridge object and a table of every attribute,
// "function" among them. Nothing is recorded: a load does not call it again.
void CVelmora::TagCalllua(CScriptBlock& tag, bool) {
    const std::string function = ReadAttribute(tag, "function");
    CLua::Parameters parameters;
    for (const auto& [key, value] : tag.GetAttributes()) parameters[key] = value;
    if (m_lua->CallFunction(function, parameters)) ReportScriptError(1, tag, "%s", m_lua->m_response.c_str());
}

}  // namespace velmora
