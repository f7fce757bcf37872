// The flow tags: the parser's internal jump, conditions and loops, jumps,
// calls, returns, and the ends and stops of a script.
#include "resources/number_parsing.h"
#include "engine/velmora.h"
#include "script/velmora_parser.h"

namespace velmora {

void CVelmora::GoToTarget(const CScriptBlock& tag) {
    const auto& attributes = tag.GetAttributes();
    const auto target = attributes.find(kJumpIndex);
    if (target != attributes.end()) {
        m_caret.m_index = Atoi32(target->second.c_str());
        return;
    }
    // A compiled script may leave an "if" or "loop" without its target; read
    // as 0 it would run the file again from its start, forever, so such a
    // block continues at the end of the file.
    const auto script = m_scripts.find(m_caret.m_file);
    m_caret.m_index = script == m_scripts.end() ? 0 : static_cast<int32_t>(script->second.size());
}

void CVelmora::TagGoto(CScriptBlock& tag, bool) { GoToTarget(tag); }

// "if", "elseif" and "loop": a condition of 0 continues at the block after
// the branch or the loop; any other value falls through.
void CVelmora::TagIf(CScriptBlock& tag, bool) {
    if (Atoi32(tag.GetAttribute("estimate").c_str()) == 0) GoToTarget(tag);
}

void CVelmora::TagJump(CScriptBlock& tag, bool) {
    const std::string& file = tag.GetAttribute("file");
    const std::string& label = tag.GetAttribute("label");
    if (Jump(file, label)) ReportPlaceNotFound(tag, file, label);
}

void CVelmora::TagCall(CScriptBlock& tag, bool) {
    if (IsCallStackFull()) return ReportCallsTooDeep(tag);  // the call does not happen
    const std::string& file = tag.GetAttribute("file");
    const std::string& label = tag.GetAttribute("label");
    if (Call(file, label)) ReportPlaceNotFound(tag, file, label);
}

void CVelmora::TagReturn(CScriptBlock&, bool) {
    if (Return()) EndScript();  // a return from the outermost file ends the game
}

void CVelmora::TagExit(CScriptBlock&, bool) { EndScript(); }

// The text so far is shown (at once while skipping) and the script holds
// until an event moves it or Lua does.
void CVelmora::TagStop(CScriptBlock& tag, bool) {
    RevealNewText(!IsSkipping());
    if (m_caret.m_status != kStateLoading) ReportUnclickableLayers(tag);
    SetState(kStateStopped);  // with the save rule of a click wait
    if (m_autoModeStopByStop) SetAutoMode(false, false);
}

}  // namespace velmora
