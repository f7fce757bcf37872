// The members that read and force keys, read the pointer and touch points,
// tune gestures and switch image scaling, on real input and touch objects
// and stages on a recording GPU device and on the software renderer.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/fake_gpu_renderer.h"
#include "graphics/gdi_renderer.h"
#include "stage/stage.h"
#include "lua/recording_lua_engine.h"
#include "resources/dynamic_variables.h"
#include "shell/velmora_input.h"
#include "shell/velmora_touch.h"

namespace velmora {
namespace {

class LuaInputMembersTest : public LuaTest {
protected:
    LuaInputMembersTest() {
        m_engine.input = &m_input;
        m_engine.touch = &m_touch;
    }
    CVelmoraInput m_input{nullptr};
    CVelmoraTouch m_touch{nullptr, &m_input};
};

TEST_F(LuaInputMembersTest, OverridesForceTheKeyQueries) {
    // The five queries as one string, "1" for true.
    Run("function ask(e, k) local s = '' for _, q in ipairs{'isPush', 'isDown', 'isDownEdge', 'isUpEdge', 'isDecide'}"
        " do s = s .. (e[q](e, k) and '1' or '0') end return s end");
    const struct {
        const char* request;
        const char* key13;
        const char* key14;
    } kCases[] = {
        {"{key = 13, status = 6}", "11000", "00000"},
        {"{key = 13, status = 64}", "00000", "00000"},  // active, every answer false
        {"{key = 13, status = 63}", "11111", "00000"},
        {"{status = 16}", "00010", "00010"},             // every key
        {"{key = 13}", "00000", "00010"},                // 13 answers from the real (idle) input again
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.request);
        Expect(std::string("e:overrideKey") + c.request + " a13, a14 = ask(e, 13), ask(e, 14)", "");
        Run((std::string("assert(a13 == '") + c.key13 + "', a13) assert(a14 == '" + c.key14 + "', a14)").c_str());
    }
    Expect("e:overrideKey{key = 14, status = 2} e:overrideKey{} assert(ask(e, 14) == '00000')", "");
    // A key beyond the table is refused and changes nothing.
    Expect("e:overrideKey{key = 13, status = 4} e:overrideKey{key = 320, status = 2} e:overrideKey(5)\n"
           "assert(ask(e, 13) == '01000')",
           "Lua: overrideKeyの引数が不正です\nLua: overrideKeyの引数が不正です\n");
    m_input.Update(0);  // an override lives one frame
    Expect("assert(ask(e, 13) == '00000') assert(e:isPush('13') == nil)", "Lua: isPushの引数が不正です\n");
}

TEST_F(LuaInputMembersTest, PointerAndTouchPointsInLogicalPixels) {
    m_input.SetMouseScale(0.5f);
    m_input.SetMouseOffset(10.0f, 20.0f);
    m_touch.OnTouchDown(7, IntPoint(31, 60), 0);
    m_touch.OnTouchDown(42, IntPoint(110, 221), 0);
    Expect("assert(e:getTouchCount() == 2)\n"
           "local t = e:getTouchPoint() assert(#t == 0)\n"  // keyed by the touch ids, not a sequence
           "assert(t[7].x == 11 and t[7].y == 20, t[7].x .. ',' .. t[7].y)\n"
           "assert(t[42].x == 50 and t[42].y == 101, t[42].x .. ',' .. t[42].y)\n"
           "local m = e:getMousePoint() assert(type(m.x) == 'number' and type(m.y) == 'number')",
           "");
}

TEST_F(LuaInputMembersTest, SettingsReachTheTouchAndInputObjects) {
    Expect("e:setUseMultiTouch(1) e:setUseTouchHold(true) e:setFlickSensitivity(-1) e:setUseGlobalCapture(true)", "");
    EXPECT_TRUE(m_touch.IsLongPressEnabled());
    EXPECT_TRUE(m_input.GetGlobalCapture());
    EXPECT_TRUE(m_input.IsForeground());
    m_touch.OnTouchDown(1, IntPoint(5, 5), 0);
    m_touch.OnTouchDown(2, IntPoint(9, 9), 0);  // beyond the limit of one
    EXPECT_EQ(m_touch.GetTouchCount(), 1);
    Expect("e:setUseMultiTouch('2') e:setUseTouchHold(1) e:setFlickSensitivity(nil) e:setUseGlobalCapture(0)",
           "Lua: setUseMultiTouchの引数が不正です\nLua: setUseTouchHoldの引数が不正です\n"
           "Lua: setFlickSensitivityの引数が不正です\nLua: setUseGlobalCaptureの引数が不正です\n");
    EXPECT_TRUE(m_input.GetGlobalCapture());
}

TEST_F(LuaInputMembersTest, ImageScalingCannotBeSetUpOnTheSoftwareRenderer) {
    Expect("assert(e:initNis(0.5) == true and e:initNis(0) == true and e:initNis(-1) == false)\n"
           "assert(e:initNis('0.5') == nil)",
           "Lua: initNisの引数が不正です\n");
}

TEST_F(LuaInputMembersTest, ImageScalingSharpnessGoesToTheStage) {
    CDynamicVariables::GetInstance()->SetInt("ini.Width", 800);
    CDynamicVariables::GetInstance()->SetInt("ini.Height", 600);
    auto stage = std::make_shared<CStage>(nullptr, std::make_shared<CFakeGpuRenderer>(1920, 1080, 0xB000));
    m_engine.graphics.stage = stage;
    Expect("assert(e:initNis(0.5) == false)", "");
    EXPECT_EQ(stage->GetSharpness(), 0.5f);
    Expect("assert(e:initNis(-1) == false)", "");
    EXPECT_EQ(stage->GetSharpness(), -1.0f);

    // The software renderer has no scaler: switching on fails and changes nothing.
    stage = std::make_shared<CStage>(nullptr, std::make_shared<CGdiRenderer>());
    m_engine.graphics.stage = stage;
    Expect("assert(e:initNis(0) == true)", "");
    EXPECT_EQ(stage->GetSharpness(), -1.0f);
    m_engine.graphics.stage.reset();
    stage.reset();
    CDynamicVariables::DeleteInstance();
}

}  // namespace
}  // namespace velmora
