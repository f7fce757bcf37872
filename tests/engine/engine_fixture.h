// An engine booted in a temporary game folder, with its log collected as
// debug mode 2 collects it.
#pragma once
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lua/lua.h"
#include "resources/dynamic_variables.h"
#include "resources/globals.h"
#include "resources/pack_file.h"
#include "resources/string_helpers.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "temp_folder.h"

namespace velmora::test {

// Compiled script bytes: the header, then count entries (little-endian int32s).
inline std::string KrxInteger(int32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
    return bytes;
}
inline std::string Krx(const std::string& entries, int32_t count) {
    return std::string("KRX\0\0", 5) + KrxInteger(count) + entries;
}

class EngineTest : public testing::Test {
protected:
    EngineTest() : m_oldCharset(g_charset) {
        g_charset = kCharsetUtf8;
        char* old = getcwd(nullptr, 0);
        m_oldFolder = old;
        free(old);
        EXPECT_EQ(chdir(m_folder.Path().c_str()), 0);
        ClearPackCache();  // each test's folder is a new game
        g_rootPackName = "root.pfs";
        CDynamicVariables* settings = CDynamicVariables::GetInstance();
        settings->SetString("ini.Boot", "main.iet");
        settings->SetInt("ini.DebugMode", 2);
        settings->SetInt("ini.DebugLevel", 3);
    }
    ~EngineTest() override {
        m_engine.reset();
        EXPECT_EQ(chdir(m_oldFolder.c_str()), 0);
        ClearPackCache();
        CDynamicVariables::DeleteInstance();
        g_charset = m_oldCharset;
    }

    void Write(const std::string& file, const std::string& text) { m_folder.Write(file, text); }
    CVelmora& Engine() {
        if (!m_engine) m_engine = std::make_unique<CVelmora>(nullptr);
        return *m_engine;
    }
    // Boots with main.iet holding script; false when the boot failed.
    bool Boot(const std::string& script) {
        Write("main.iet", script);
        return !Engine().Boot(false);
    }
    // Boots and holds the script at its first block, as a "stop" would.
    bool BootStopped(const std::string& script) {
        if (!Boot(script)) return false;
        Engine().GetCaret().m_status = kStateStopped;
        return true;
    }
    // Runs frames until the script waits or ends (a few are enough here).
    void Run() {
        for (int frame = 0; frame < 4 && Engine().GetCaret().m_status == kStateRun; ++frame) Engine().Update(0);
    }
    // The log written since the last call.
    std::string NewLog() {
        const std::string& text = Engine().GetDebuggerText();
        std::string fresh = text.substr(m_logRead);
        m_logRead = text.size();
        return fresh;
    }
    // A new engine for the next case of a table; its log starts afresh.
    void ResetEngine() {
        m_engine.reset();
        m_logRead = 0;
    }
    CVelmoraVariables& Variables() { return Engine().GetVariables(); }
    // Runs Lua code with the bridge object as e, as hooks and filters get it.
    void RunWithEngine(const std::string& body) {
        ASSERT_FALSE(Engine().GetLua().DoString("function install(e)\n" + body + "\nend"));
        ASSERT_FALSE(Engine().GetLua().CallFunction("install", {})) << Engine().GetLua().m_response;
    }

    TempFolder m_folder;
    std::unique_ptr<CVelmora> m_engine;

private:
    int32_t m_oldCharset;
    std::string m_oldFolder;
    size_t m_logRead = 0;
};

}  // namespace velmora::test
