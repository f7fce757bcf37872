// Tags that reach beyond the tag language or serve the game's developers:
// "calllua" calls a Lua function of the game, "callnative" a function of a
// plug-in library; "debug" sets the log mode and level and starts the
// debugger link and the debug web server; "debugprint" writes a log line;
// "debugreload" reads the scripts again while the game runs.
#include "lua/lua.h"
#include "net/debug_access.h"
#include "engine/debug/debug_actor.h"
#include "net/process_communication.h"
#include "net/server_socket.h"
#include "resources/dynamic_variables.h"
#include "resources/file.h"
#include "resources/read_names.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "shell/platform_helpers.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"

namespace velmora {

namespace {
const TagEntry kDebugTags[] = {
    {"calllua", &CVelmora::TagCalllua, "*"},
    {"callnative", &CVelmora::TagCallnative, "module method param result"},
    {"debug", &CVelmora::TagDebug, "mode level server server_root"},
    {"debugprint", &CVelmora::TagDebugprint, "data level"},
    {"debugreload", &CVelmora::TagDebugreload, "dialog:switch"},
};

constexpr int32_t kFirstServerPort = 1024;  // below: ports of the system
constexpr int32_t kLastServerPort = 49151;  // above: ports the system hands out
constexpr char kPluginOutside[] = "ゲームフォルダの外のプラグインは読み込めません。";
constexpr char kServerCannotListen[] = "デバッグサーバーがポート%dで待ち受けできません（%s）。";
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

// A plug-in comes only from the game folder: never by an absolute name, a
// ".." folder or the system's library search, since a script names it; and
// only under a plug-in's name, which no file the engine wrote has.
void CVelmora::TagCallnative(CScriptBlock& tag, bool) {
    const std::string module = ReadAttribute(tag, "module");
    const std::string method = ReadAttribute(tag, "method");
    const std::string parameter = ReadAttribute(tag, "param");
    const std::string result = ReadAttribute(tag, "result");
    std::string text;
    if (!IsPluginFileName(module) || module.find(':') != std::string::npos || !IsNameConfined(module, m_charset))
        ReportScriptError(1, tag, kPluginOutside);
    else
        text = CallPluginDll("./" + module, method, parameter);  // "./": a path, so no search
    m_variables->SetString(result, text);
}

void CVelmora::TagDebug(CScriptBlock& tag, bool) {
    if (HasAttribute(tag, "mode")) m_debugMode = ReadInteger(tag, "mode");
    if (HasAttribute(tag, "level")) m_debugLevel = ReadInteger(tag, "level");
    if (m_debugMode == 2 && !m_debuggerLink) m_debuggerLink = std::make_shared<CProcessCommunication>();
    if (!HasAttribute(tag, "server")) return;
    const uint16_t port = static_cast<uint16_t>(ReadInteger(tag, "server"));
    const std::string root = HasAttribute(tag, "server_root") ? ReadAttribute(tag, "server_root") : "";
    if (port < kFirstServerPort || port > kLastServerPort) return;  // silently no server
    // Posted Lua runs with all of Lua's io and os: only this machine may
    // reach the server unless the game's settings open it, and then other
    // machines need the token.
    const CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    std::string token;
    const bool remote = settings.GetBool("ini.DebugServerRemote") &&
                        !ChooseDebugServerToken(settings.GetString("ini.DebugServerToken"), token);
    m_debugServer.reset();  // the old server lets its port go before the new one binds
    m_debugServerFactory = std::make_shared<CDebugActorFactory>(this, root, token);
    m_debugServer = MakeServerSocket(m_debugServerFactory, port, remote);
    // The port is taken at once, so that one in use is said at the tag that asks for it.
    if (m_debugServer->Listen() && m_debugServer->HasGivenUp())
        ReportScriptError(1, tag, kServerCannotListen, static_cast<int>(port), m_debugServer->DescribeFailure().c_str());
}

void CVelmora::TagDebugprint(CScriptBlock& tag, bool) {
    const int32_t level = HasAttribute(tag, "level") ? ReadInteger(tag, "level") : 0;
    const std::string data = ReadAttribute(tag, "data");
    Log(level, "%s(%d): %s", m_caret.m_file.c_str(), tag.GetLine(), data.c_str());
}

void CVelmora::TagDebugreload(CScriptBlock& tag, bool) {
    DebugReload(!HasAttribute(tag, "dialog") || ReadBool(tag, "dialog"));
}

}  // namespace velmora
