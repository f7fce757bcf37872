// The per-frame step as far as the engine's services exist: tweens, posted
// tasks, the frame hook, and script steps while the run state stays 0.
#include "display/tween_registry.h"
#include "lua/lua.h"
#include "script/engine/velmora.h"
#include "script/velmora_variables.h"

namespace velmora {

void CVelmora::CallHook(LuaHook hook, const char* failureFormat) {
    std::string& name = m_hookNames[static_cast<size_t>(hook)];
    if (name.empty() || !m_lua->CallFunction(name, {})) return;
    Log(1, failureFormat, name.c_str(), m_lua->m_response.c_str());
    name.clear();  // a failing hook is not called again
}

void CVelmora::CountFrame(uint32_t now) {
    ++m_frameCount;
    m_frameTime = now;
}

void CVelmora::Update(uint32_t now) {
    CountFrame(now);
    UpdateTweens(now);
    std::vector<std::function<void()>> tasks;
    tasks.swap(m_postedTasks);
    for (auto& task : tasks) task();
    CallHook(LuaHook::kOnEnterFrame, "[Lua] onEnterFrame %s: %s");
    // Every block until the next wait runs in this frame.
    while (m_caret.m_status == kStateRun && !ScriptStep()) {}
}

bool CVelmora::ScriptStep() {
    if (!m_caret.m_pendingTags.empty()) {
        CScriptBlock tag = std::move(m_caret.m_pendingTags.front());
        m_caret.m_pendingTags.pop_front();
        ExecuteTag(std::move(tag), false);
        return m_caret.m_status != kStateRun;
    }
    const auto script = m_scripts.find(m_caret.m_file);
    const size_t count = script == m_scripts.end() ? 0 : script->second.size();
    if (m_caret.m_index < 0 || static_cast<size_t>(m_caret.m_index) >= count) {
        if (!Return()) return false;
        EndScript();  // the end of the outermost file
        return true;
    }
    const CScriptBlock& block = *script->second[static_cast<size_t>(m_caret.m_index)];
    if (m_alreadyReadTracking && block.GetName() != "alreadyread") {
        auto& read = m_alreadyRead[m_caret.m_file];
        if (read.count(m_caret.m_index)) {
            if (!m_alreadyReadStatus) m_variables->SetInt("s.status.alreadyread", 1);
            m_alreadyReadStatus = true;
        } else {
            if (!m_unreadSkipAllowed) m_commandSkip = false;  // unread text is not skipped
            read.insert(m_caret.m_index);
            if (m_alreadyReadStatus) m_variables->SetInt("s.status.alreadyread", 0);
            m_alreadyReadStatus = false;
        }
    }
    CScriptBlock copy = block;
    ++m_caret.m_index;
    ExecuteTag(std::move(copy), false);
    return m_caret.m_status != kStateRun;
}

}  // namespace velmora
