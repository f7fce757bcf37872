// Moving the execution position: jumps, calls with their local scopes, and returns.
#include "resources/read_names.h"
#include "save/save_data.h"
#include "engine/velmora.h"
#include "script/block_flow.h"
#include "script/velmora_variables.h"
#include "shell/game_window.h"

namespace velmora {

bool CVelmora::Jump(std::string file, const std::string& label) {
    if (file.empty()) file = m_caret.m_file;
    // A long script's read stops at a close: the tag that asked for it stays
    // to run, and a load of the close's save runs it again.
    if (LoadScript(file, true)) return true;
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
    if (m_readStopped) return;
    if (file.empty()) file = m_caret.m_file;
    // The jump loaded the script if it could (and said why not): it is known by now.
    if (m_scripts.count(file + kScriptExtension)) file += kScriptExtension;
    if (!m_scripts.count(file)) return ReportScriptError(1, tag, "指定された場所は見つかりません。 (no script \"%s\")", file.c_str());
    ReportScriptError(1, tag, "指定された場所は見つかりません。 (no label \"%s\" in %s)", label.c_str(), file.c_str());
}

namespace {
constexpr char kRunsIntoItsCaller[] =
    "呼び出しの階層が深すぎます。 (*%s can run on into *%s without a [return], and there %s calls it again: each "
    "call runs into the next)";
}  // namespace

void CVelmora::ReportCallsTooDeep(const CScriptBlock& tag) {
    // The calls that filled the stack: the one that made its top level.
    const CCaret* caller = m_callStack.empty() ? nullptr : &m_callStack.back();
    const auto script = caller ? m_scripts.find(caller->m_file) : m_scripts.end();
    const auto labels = caller ? m_labels.find(caller->m_file) : m_labels.end();
    if (script == m_scripts.end() || labels == m_labels.end() || caller->m_index < 1 ||
        static_cast<size_t>(caller->m_index) > script->second.size())
        return ReportScriptError(1, tag, kCallsTooDeep);
    const size_t at = static_cast<size_t>(caller->m_index) - 1;
    const CScriptBlock call = script->second.Get(at);
    // Its label, in the same file: a call's, or a macro's own name.
    std::string label;
    if (call.GetName() == "call" && call.GetAttribute("file").empty()) label = call.GetAttribute("label");
    if (!m_tags.count(call.GetName())) label = call.GetName();
    const auto called = labels->second.find(label);
    if (called == labels->second.end() || called->second < 0 || static_cast<size_t>(called->second) > at)
        return ReportScriptError(1, tag, kCallsTooDeep);
    // The label after it, before the call: the code it runs on into.
    const std::pair<const std::string, int32_t>* next = nullptr;
    for (const auto& other : labels->second)
        if (other.second > called->second && static_cast<size_t>(other.second) <= at &&
            (!next || other.second < next->second))
            next = &other;
    if (!next || !RunsOnInto(script->second, static_cast<size_t>(called->second), static_cast<size_t>(next->second)))
        return ReportScriptError(1, tag, kCallsTooDeep);
    const std::string place = caller->m_file + "(" + std::to_string(call.GetLine()) + ")";
    ReportScriptError(1, tag, kRunsIntoItsCaller, label.c_str(), next->first.c_str(), place.c_str());
}

bool CVelmora::Return() {
    if (m_callStack.empty()) return true;
    m_caret = m_callStack.back();
    m_caret.m_macroCall.clear();  // a later call from here is no macro's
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
