// What the Lua bridge asks of the engine: tags run or queued from Lua, the
// run state, the execution positions and the loaded scripts.
#include "engine/velmora.h"

#include <cstdlib>

#include "platform/termination_signals.h"
#include "stage/stage.h"

namespace velmora {

// Ends through the close's saves (once, as every end does), then at once:
// the frame that called Lua cannot go on.
void CVelmora::EndAfterLuaPanic(const std::string& error) {
    Log(1, "Lua failed outside any protected call, so the game saves as at a close and ends: %s", error.c_str());
    platform::EndThroughCloseSaves(EXIT_FAILURE);
}

void CVelmora::RunTagFromLua(const CScriptBlock& tag) { ExecuteTag(tag, false); }

void CVelmora::QueueTagFromLua(const CScriptBlock& tag) { m_caret.m_pendingTags.push_back(tag); }

// The position's own setter: no hooks, no autosave, no test for loading. A
// state the frame loop does not know holds the script until Lua changes it.
void CVelmora::SetStatusFromLua(int32_t status) { (void)m_caret.SetStatus(status); }

LuaWaitReason CVelmora::GetWaitReason() const {
    LuaWaitReason wait;
    wait.timed = m_caret.m_timed;
    wait.deadline = m_caret.m_deadline;
    wait.textTween = m_caret.m_revealWait;
    wait.textClearTween = m_caret.m_outWait;
    wait.sound = m_caret.m_soundWait;
    wait.soundEffect = m_caret.m_soundEffectId;
    wait.video = m_caret.m_videoWait;
    wait.videoLayer = m_caret.m_videoLayer;
    return wait;
}

std::vector<LuaPosition> CVelmora::GetPositions() const {
    std::vector<LuaPosition> positions;
    for (const CCaret& caret : m_callStack) positions.push_back({caret.m_file, caret.m_index, caret.m_pendingTags});
    positions.push_back({m_caret.m_file, m_caret.m_index, m_caret.m_pendingTags});
    return positions;
}

void CVelmora::SetPositionFile(const std::string& file) { m_caret.m_file = file; }

void CVelmora::SetPositionIndex(int32_t index) { m_caret.m_index = index; }

bool CVelmora::GetBlock(const std::string& file, size_t index, CScriptBlock& block) const {
    const auto script = m_scripts.find(file);
    if (script == m_scripts.end() || index >= script->second.size()) return true;
    block = *script->second[index];
    return false;
}

bool CVelmora::FindLine(const std::string& file, int32_t line, int32_t& index) const {
    const auto script = m_scripts.find(file);
    if (script == m_scripts.end()) return true;
    for (size_t i = 0; i < script->second.size(); ++i) {
        if (script->second[i]->GetLine() != line) continue;
        index = static_cast<int32_t>(i);
        return false;
    }
    return true;
}

bool CVelmora::FindLabel(const std::string& file, const std::string& label, int32_t& index) const {
    const auto labels = m_labels.find(file);
    if (labels == m_labels.end()) return true;
    const auto found = labels->second.find(label);
    if (found == labels->second.end()) return true;
    index = found->second;
    return false;
}

LuaGraphics CVelmora::GetLuaGraphics() {
    if (!m_stage) return {};
    return {m_stage->GetSurfaceManager(), m_stage->GetRenderer(), m_stage->GetImageLoaders(), m_stage->GetRootLayer(),
            m_stage};
}

}  // namespace velmora
