// What tag handlers bind to the engine: the end of a transition and of a
// dialog, and the text input's variable.
#include "graphics/stage/stage.h"
#include "resources/string_helpers.h"
#include "script/engine/velmora.h"
#include "script/velmora_variables.h"
#include "shell/velmora_input.h"
#include "shell/velmora_touch.h"

namespace velmora {

void CVelmora::OnTransitionDone() {
    m_caret.m_tween = 0;  // the wait on it is over
    m_stage->Invalidate();
    RestorePreviousState();
}

void CVelmora::OnDialogClosed(int32_t button, const std::string& text) {
    if (!m_dialogResultVariable.empty()) m_variables->SetInt(m_dialogResultVariable, button);
    if (!m_dialogTextVariable.empty()) {
        std::string value = Utf8ToScript(text);
        if (m_dialogTextLimit != 0) value = SubStringMultibyte(value, 0, m_dialogTextLimit, m_charset);
        m_variables->SetString(m_dialogTextVariable, value);
    }
    // The key that closed the dialog is still down: it must not end the next wait too.
    m_input->ClearKeys();
    m_touch->SetSuspended(false);  // the "dialog" tag suspended it
    m_stage->RemoveOverlay(m_dialog.get());
    RestorePreviousState();
}

void CVelmora::SetVariableFromUtf8(const std::string& name, const std::string& text) {
    m_variables->SetString(name, Utf8ToScript(text));
}

}  // namespace velmora
