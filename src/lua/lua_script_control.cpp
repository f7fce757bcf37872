// The members with which Lua reads and moves the script: variables, the run
// state, what the script waits for, the execution positions and script
// blocks, the frame counter, the clock and the random numbers.
#include <lua.h>

#include "lua/lua.h"
#include "lua/lua_values.h"
#include "resources/clock.h"
#include "script/velmora_variables.h"

namespace velmora {
namespace {
// For example, 0x80000005 becomes 5. For now() this means the value wraps back to 0 about every
// 24.8 days of milliseconds.
constexpr uint32_t kLow31Bits = 0x7fffffff;  // counters Lua sees stay positive
}  // namespace

// A non-string argument gives nil and an error; otherwise the expression's value is returned.
luabind::object CLua::var(const luabind::object& expression) {
    if (!m_engine) return {};
    if (!Holds(expression, LUA_TSTRING)) {
        ReportError(1, "varの引数が不正です");
        return {};
    }
    // An undefined name is created as 0 by the evaluator.
    return luabind::object(m_state, m_engine->GetVariables().Evaluate(ToText(expression)));
}

luabind::object CLua::getScriptStatus() {
    if (!m_engine) return {};
    return luabind::object(m_state, m_engine->GetStatus());
}

void CLua::setScriptStatus(const luabind::object& status) {
    if (!m_engine) return;
    if (!Holds(status, LUA_TNUMBER)) return ReportError(1, "setScriptStatusの引数が不正です");
    // The status is truncated, so 2.5 sets 2.
    m_engine->SetStatusFromLua(ToInt(status));
}

luabind::object CLua::getScriptWaitReason() {
    if (!m_engine) return {};
    // Only the waits that are active get a key, so an empty table means nothing is awaited.
    const LuaWaitReason wait = m_engine->GetWaitReason();
    luabind::object table = luabind::newtable(m_state);
    // The deadline is handed over as a double, Lua's number type.
    if (wait.timed) table["time"] = static_cast<double>(wait.deadline);
    if (wait.textTween) table["textTween"] = 1;
    if (wait.textClearTween) table["textClearTween"] = 1;
    if (wait.sound) table["sound"] = wait.soundEffect;
    if (wait.video) table["video"] = wait.videoLayer;
    return table;
}

luabind::object CLua::getScriptStack() {
    if (!m_engine) return {};
    luabind::object frames = luabind::newtable(m_state);
    int frameNumber = 1;
    // Frames are numbered from 1 in the order GetPositions yields them. Each frame's pending tags
    // form their own list, also numbered from 1.
    for (const LuaPosition& position : m_engine->GetPositions()) {
        luabind::object frame = luabind::newtable(m_state);
        frame["file"] = position.file;
        frame["index"] = position.index;
        luabind::object pending = luabind::newtable(m_state);
        int tagNumber = 1;
        for (const CScriptBlock& tag : position.pendingTags) pending[tagNumber++] = ScriptBlockToTable(tag);
        frame["reservedCommands"] = pending;
        frames[frameNumber++] = frame;
    }
    return frames;
}

// Values of the wrong type are skipped without an error. The file and the index are set in the
// table's iteration order, not in a fixed order.
void CLua::setScriptStack(const luabind::object& position) {
    if (!m_engine) return;
    if (!Holds(position, LUA_TTABLE)) return ReportError(1, "setScriptStackの引数が不正です");
    ForEachStringKey(position, [&](const std::string& key, const luabind::object& value) {
        if (key == "file" && Holds(value, LUA_TSTRING)) m_engine->SetPositionFile(ToText(value));
        if (key == "index" && Holds(value, LUA_TNUMBER)) m_engine->SetPositionIndex(ToInt(value));
    });
}

luabind::object CLua::getScriptBlock(const luabind::object& where) {
    if (!m_engine) return {};
    if (!Holds(where, LUA_TTABLE)) {
        ReportError(1, "getScriptBlockの引数が不正です");
        return luabind::newtable(m_state);
    }
    // A key that is absent or of the wrong type leaves the file empty or the index 0.
    std::string file;
    int32_t index = 0;
    ForEachStringKey(where, [&](const std::string& key, const luabind::object& value) {
        if (key == "file" && Holds(value, LUA_TSTRING)) file = ToText(value);
        if (key == "index" && Holds(value, LUA_TNUMBER)) index = ToInt(value);
    });
    // Tested unsigned, so a negative index is out of range too.
    CScriptBlock block;
    // GetBlock returns true when no block is found; for example, index -1 is tested as 4294967295.
    if (m_engine->GetBlock(file, static_cast<uint32_t>(index), block)) {
        ReportError(1, "getScriptBlockの引数が不正です。指定されたブロックは見つかりません");
        return luabind::newtable(m_state);
    }
    // A failure returns an empty table rather than nil, so callers can index the result either
    // way.
    return ScriptBlockToTable(block);
}

void CLua::setHttpResponse(const luabind::object& text) {
    if (!m_engine) return;
    if (!Holds(text, LUA_TSTRING)) return ReportError(1, "setHttpResponseの引数が不正です");
    // The text is only stored here; it is not read anywhere in these members.
    m_response = ToText(text);
}

luabind::object CLua::getFrameNumber() {
    if (!m_engine) return {};
    // The frame count is masked to 31 bits, so it wraps to 0 rather than turning negative in Lua.
    return luabind::object(m_state, m_engine->GetFrameCount() & kLow31Bits);
}

luabind::object CLua::now() {
    if (!m_engine) return {};
    return luabind::object(m_state, GetTickMilliseconds() & kLow31Bits);
}

luabind::object CLua::random() {
    if (!m_engine) return {};
    // The value is passed through from the engine as it is, with no masking.
    return luabind::object(m_state, m_engine->Random());
}

}  // namespace velmora
