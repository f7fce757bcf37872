// Moving the execution position: jumps, calls with their local scopes, and returns.
#include "resources/read_names.h"
#include "save/save_data.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "shell/game_window.h"

namespace velmora {

bool CVelmora::Jump(std::string file, const std::string& label) {
    if (file.empty()) file = m_caret.m_file;
    if (LoadScript(file)) return true;
    int32_t index = 0;
    if (!label.empty()) {
        const Labels& labels = m_labels[file];
        const auto found = labels.find(label);
        if (found == labels.end()) return true;
        index = found->second;
    }
    m_caret = CCaret(file, index);  // a fresh position: running, nothing pending
    HideGlyph();
    return false;
}

bool CVelmora::Call(const std::string& file, const std::string& label) {
    if (IsCallStackFull()) return true;
    m_callStack.push_back(m_caret);
    if (Jump(file, label)) {
        m_callStack.pop_back();
        return true;
    }
    if (m_inRightClick) ++m_rightClickDepth;
    m_variables->PushLocalScope();
    return false;
}

void CVelmora::ReportPlaceNotFound(const CScriptBlock& tag, std::string file, const std::string& label) {
    if (file.empty()) file = m_caret.m_file;
    // The jump loaded the script if it could (and said why not): it is known by now.
    if (m_scripts.count(file + kScriptExtension)) file += kScriptExtension;
    if (!m_scripts.count(file)) return ReportScriptError(1, tag, "指定された場所は見つかりません。 (no script \"%s\")", file.c_str());
    ReportScriptError(1, tag, "指定された場所は見つかりません。 (no label \"%s\" in %s)", label.c_str(), file.c_str());
}

bool CVelmora::Return() {
    if (m_callStack.empty()) return true;
    m_caret = m_callStack.back();
    m_callStack.pop_back();
    SwitchLongPress();  // the restored position may be a click wait
    if (m_inRightClick) {
        if (m_rightClickDepth > 0) {
            --m_rightClickDepth;
        } else {
            m_inRightClick = false;
            m_saveData->Save("", false, false);
        }
    }
    m_variables->PopLocalScope();
    return false;
}

void CVelmora::EndScript() { SetState(kStateQuit); }

}  // namespace velmora
