// The members that start programs and write the clipboard, and the two that
// belong to other platforms of the engine.
#include <lua.h>

#include "lua/command_line.h"
#include "lua/lua.h"
#include "lua/lua_values.h"
#include "platform/spawn.h"
#include "platform/clipboard.h"
#include "resources/string_helpers.h"
#include "resources/text_encoding.h"

namespace velmora {

luabind::object CLua::callShellExecute(const luabind::object& request) {
    if (!m_engine) return {};
    if (!Holds(request, LUA_TTABLE)) {
        ReportError(1, "callShellExecuteの引数が不正です");
        return {};
    }
    std::string file;
    std::string option;
    bool block = false;
    ForEachStringKey(request, [&](const std::string& key, const luabind::object& value) {
        if (key == "file" && Holds(value, LUA_TSTRING)) file = ToText(value);
        if (key == "option" && Holds(value, LUA_TSTRING)) option = ToText(value);
        if (key == "block" && Holds(value, LUA_TBOOLEAN)) block = luabind::object_cast<bool>(value);
    });
    // No shell ever reads the option: it becomes an argument list, so "; rm x" stays two arguments.
    std::vector<std::string> arguments;
    if (platform::IsProgram(file)) {
        arguments = SplitCommandLine(option);
        arguments.insert(arguments.begin(), file);
    } else {
        arguments = {"xdg-open", file};  // a document, folder or address opens in its own program
    }
    int32_t exitCode = 0;
    if (file.empty() || platform::RunProgram(arguments, block, exitCode)) exitCode = 0;  // nothing started
    return luabind::object(m_state, exitCode);
}

void CLua::writeClipboard(const luabind::object& text) {
    if (!m_engine) return;
    if (!Holds(text, LUA_TSTRING)) return ReportError(1, "writeClipboardの引数が不正です");
    const int32_t charset = Charset();
    const TextEncoding encoding = charset == kCharsetShiftJis ? TextEncoding::kShiftJis
                                  : charset == kCharsetEucJp  ? TextEncoding::kEucJp
                                                              : TextEncoding::kUtf8;
    platform::SetClipboardText(ConvertTextEncoding(ToText(text), encoding, TextEncoding::kUtf8));
}

void CLua::dumpMemoryStatus() {
    if (!m_engine) return;
    ReportError(2, "dumpMemoryStatusはVitaのみをサポートします");
}

void CLua::callOeAPI(const luabind::object& request) {
    if (!m_engine) return;
    if (Holds(request, LUA_TTABLE)) return ReportError(2, "callOeAPIはSwitchのみをサポートします");
    ReportError(1, "callOeAPIの引数が不正です");
}

}  // namespace velmora
