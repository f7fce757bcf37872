// A stand-in for the engine that records what the Lua bridge asks of it,
// and a fixture that runs Lua against it.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lua/lua.h"
#include "resources/string_helpers.h"
#include "resources/script_block.h"
#include "script/velmora_variables.h"

namespace velmora {

// Each override either returns a fixed value or records into a public field. Tests set mode, level
// and depth, and read log, hooks, ran and queued.
class RecordingEngine : public ILuaEngine {
public:
    int32_t GetDebugMode() const override { return mode; }
    int32_t GetDebugLevel() const override { return level; }
    size_t GetCallDepth() const override { return depth; }
    int32_t GetCharset() const override { return kCharsetUtf8; }
    void WriteLog(const std::string& text) override { log += text; }
    void SetHookName(LuaHook hook, const std::string& name) override { hooks[static_cast<size_t>(hook)] = name; }
    // Says what it got on standard error and ends as the engine does.
    [[noreturn]] void EndAfterLuaPanic(const std::string& error) override {
        std::fprintf(stderr, "ended after: %s\n", error.c_str());
        // _Exit ends the process at once, without destructors or atexit handlers.
        std::_Exit(1);
    }
    CVelmoraVariables& GetVariables() override { return variables; }
    void RunTagFromLua(const CScriptBlock& tag) override { ran.push_back(tag); }
    void QueueTagFromLua(const CScriptBlock& tag) override { queued.push_back(tag); }
    int32_t GetStatus() const override { return 0; }
    void SetStatusFromLua(int32_t) override {}
    LuaWaitReason GetWaitReason() const override { return {}; }
    // A single default position is returned, so callers reading the script stack find one entry.
    std::vector<LuaPosition> GetPositions() const override { return {LuaPosition{}}; }
    void SetPositionFile(const std::string&) override {}
    void SetPositionIndex(int32_t) override {}
    // These lookups return true and leave their out-arguments as they were.
    bool GetBlock(const std::string&, size_t, CScriptBlock&) const override { return true; }
    bool FindLine(const std::string&, int32_t, int32_t&) const override { return true; }
    bool FindLabel(const std::string&, const std::string&, int32_t&) const override { return true; }
    void SetDebugSkipTarget(int32_t) override {}
    uint32_t GetFrameCount() const override { return 0; }
    int32_t Random() override { return 0; }
    LuaGraphics GetLuaGraphics() override { return graphics; }
    CVelmoraInput* GetLuaInput() override { return input; }
    CVelmoraTouch* GetLuaTouch() override { return touch; }

    // mode 1 is the debug mode tests start in. level 3 lets log lines up to level 3 through, as
    // the log test shows.
    int32_t mode = 1, level = 3;
    size_t depth = 0;
    std::string log;
    // One name per hook, indexed by the LuaHook value, each empty until SetHookName sets it.
    std::string hooks[static_cast<size_t>(LuaHook::kCount)];
    CVelmoraVariables variables;
    // ran collects tags run at once, queued those enqueued.
    std::vector<CScriptBlock> ran, queued;
    LuaGraphics graphics;
    CVelmoraInput* input = nullptr;
    CVelmoraTouch* touch = nullptr;
};

class LuaTest : public testing::Test {
protected:
    // Fails the test with the Lua message when the chunk does not load or run.
    void Run(const char* code) { ASSERT_FALSE(m_lua.DoString(code)) << m_lua.m_response; }
    // Calls install(e, ...) so that scripts can reach the bridge object.
    void Install(const char* body) {
        // Wrapping the body in a function is what gives scripts the bridge object, since
        // CallFunction passes it as the first argument e.
        Run((std::string("function install(e)\n") + body + "\nend").c_str());
        ASSERT_FALSE(m_lua.CallFunction("install", {})) << m_lua.m_response;
    }
    // Runs body inside install(e) and checks the log it leaves.
    void Expect(const std::string& body, const std::string& log) {
        // Clearing first makes the comparison cover only the lines this body writes.
        m_engine.log.clear();
        Install(body.c_str());
        EXPECT_EQ(m_engine.log, log) << body;
    }
    RecordingEngine m_engine;
    // m_engine is declared first so it is built before m_lua, which is given its address.
    CLua m_lua{&m_engine};
};

}  // namespace velmora
