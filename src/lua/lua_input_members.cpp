// The members that read keys, the pointer and touch points, force key
// answers, tune touch gestures and switch image scaling.
#include <lua.h>

#include <cmath>

#include "stage/stage.h"
#include "lua/lua.h"
#include "lua/lua_values.h"
#include "resources/float_to_int.h"
#include "shell/velmora_input.h"
#include "shell/velmora_touch.h"

namespace velmora {

// Shared by the five key queries: member names the function in the error text, and query is the
// input method to call. Without an input object the answer is false; a non-number argument gives
// nil.
luabind::object CLua::AskKey(const luabind::object& code, const char* member, bool (CVelmoraInput::*query)(int)) {
    if (!m_engine) return {};
    if (!Holds(code, LUA_TNUMBER)) {
        ReportError(1, std::string(member) + "の引数が不正です");
        return {};
    }
    CVelmoraInput* input = m_engine->GetLuaInput();
    // The code is truncated, so 3.9 asks about key 3.
    return luabind::object(m_state, input && (input->*query)(ToInt(code)));
}

// isPush asks IsTriggered, isDownEdge asks IsPressed, isUpEdge asks IsReleased and isDecide asks
// IsClicked; only isDown matches its method.
luabind::object CLua::isPush(const luabind::object& code) {
    return AskKey(code, "isPush", &CVelmoraInput::IsTriggered);
}
luabind::object CLua::isDown(const luabind::object& code) { return AskKey(code, "isDown", &CVelmoraInput::IsDown); }
luabind::object CLua::isDownEdge(const luabind::object& code) {
    return AskKey(code, "isDownEdge", &CVelmoraInput::IsPressed);
}
luabind::object CLua::isUpEdge(const luabind::object& code) {
    return AskKey(code, "isUpEdge", &CVelmoraInput::IsReleased);
}
luabind::object CLua::isDecide(const luabind::object& code) {
    return AskKey(code, "isDecide", &CVelmoraInput::IsClicked);
}

// Without an input object the table holds the coordinates of a default FloatPoint.
luabind::object CLua::getMousePoint() {
    if (!m_engine) return {};
    luabind::object point = luabind::newtable(m_state);
    const FloatPoint position = m_engine->GetLuaInput() ? m_engine->GetLuaInput()->GetMousePosition() : FloatPoint();
    point["x"] = position.GetX();
    point["y"] = position.GetY();
    return point;
}

luabind::object CLua::getTouchCount() {
    if (!m_engine) return {};
    // With no touch object the count is 0.
    return luabind::object(m_state, m_engine->GetLuaTouch() ? m_engine->GetLuaTouch()->GetTouchCount() : 0);
}

luabind::object CLua::getTouchPoint() {
    if (!m_engine) return {};
    luabind::object points = luabind::newtable(m_state);
    CVelmoraTouch* touch = m_engine->GetLuaTouch();
    CVelmoraInput* input = m_engine->GetLuaInput();
    // A missing touch or input object gives an empty table, not nil.
    if (!touch || !input) return points;
    // Client pixels into logical ones as the pointer is mapped, keyed by the system's touch ids.
    const float scale = input->GetMouseScale();
    // This rounds half up. For example, pixel 105 with offset 5 and scale 0.5 gives floor(100 *
    // 0.5 + 0.5) = floor(50.5) = 50.
    const auto logical = [scale](int32_t pixel, float offset) {
        return TruncateToInt32(std::floor((static_cast<float>(pixel) - offset) * scale + 0.5f));
    };
    for (const auto& [id, point] : touch->GetTouches()) {
        luabind::object entry = luabind::newtable(m_state);
        entry["x"] = logical(point.position.GetX(), input->GetMouseOffsetX());
        entry["y"] = logical(point.position.GetY(), input->GetMouseOffsetY());
        // The keys are the touch ids rather than 1..n, so the table can be sparse and Lua must
        // walk it with pairs.
        points[id] = entry;
    }
    return points;
}

void CLua::setUseMultiTouch(const luabind::object& limit) {
    if (!m_engine) return;
    if (!Holds(limit, LUA_TNUMBER)) return ReportError(1, "setUseMultiTouchの引数が不正です");
    // The limit is truncated to an int and passed on without a range check here.
    if (CVelmoraTouch* touch = m_engine->GetLuaTouch()) touch->SetMaxTouches(ToInt(limit));
}

void CLua::setUseTouchHold(const luabind::object& enabled) {
    if (!m_engine) return;
    if (!Holds(enabled, LUA_TBOOLEAN)) return ReportError(1, "setUseTouchHoldの引数が不正です");
    if (CVelmoraTouch* touch = m_engine->GetLuaTouch()) touch->SetLongPressEnabled(luabind::object_cast<bool>(enabled));
}

void CLua::setFlickSensitivity(const luabind::object& distance) {
    if (!m_engine) return;
    if (!Holds(distance, LUA_TNUMBER)) return ReportError(1, "setFlickSensitivityの引数が不正です");
    // The distance is truncated, so 12.8 sets 12.
    if (CVelmoraTouch* touch = m_engine->GetLuaTouch()) touch->SetSwipeThreshold(ToInt(distance));
}

void CLua::overrideKey(const luabind::object& request) {
    if (!m_engine) return;
    if (!Holds(request, LUA_TTABLE)) return ReportError(1, "overrideKeyの引数が不正です");
    // A key that is absent, or not a number, keeps the -1 set here.
    int32_t code = -1;
    int32_t status = -1;
    ForEachStringKey(request, [&](const std::string& key, const luabind::object& value) {
        if (!Holds(value, LUA_TNUMBER)) return;
        if (key == "key") code = ToInt(value);
        if (key == "status") status = ToInt(value);
    });
    // With no input object nothing is stored, but the same range test still runs, so a code such
    // as 320 reports an error either way.
    CVelmoraInput* input = m_engine->GetLuaInput();
    // The input object refuses a code outside -1..319 and keeps every entry.
    if (input ? input->OverrideKey(code, status) : (code < -1 || code >= CInputBase::kCodeCount))
        ReportError(1, "overrideKeyの引数が不正です");
}

void CLua::setUseGlobalCapture(const luabind::object& enabled) {
    if (!m_engine) return;
    if (!Holds(enabled, LUA_TBOOLEAN)) return ReportError(1, "setUseGlobalCaptureの引数が不正です");
    if (CVelmoraInput* input = m_engine->GetLuaInput()) input->SetGlobalCapture(luabind::object_cast<bool>(enabled));
}

luabind::object CLua::initNis(const luabind::object& sharpness) {
    if (!m_engine) return {};
    if (!Holds(sharpness, LUA_TNUMBER)) {
        ReportError(1, "initNisの引数が不正です");
        return {};
    }
    // Without a stage there is no scaler to set up: only switching off succeeds.
    const std::shared_ptr<CStage> stage = m_engine->GetLuaGraphics().stage;
    // The sharpness is narrowed to float before it is used by the stage or by the fallback test.
    const float value = static_cast<float>(ToNumber(sharpness));
    return luabind::object(m_state, stage ? stage->SetSharpness(value) : value >= 0.0f);
}

}  // namespace velmora
