// Entering a run state as every waiting tag does; SetState builds on it.
#include "script/engine/velmora.h"

namespace velmora {

void CVelmora::EnterRunState(STATUS status) {
    if (m_caret.m_status == kStateLoading) return;  // a load's replay must not leave a wait behind
    (void)m_caret.SetStatus(status);
    m_caret.m_tween = 0;  // what a wait waits for, its tag says after this
    m_caret.m_textInputWait = false;
    SwitchLongPress();
}

}  // namespace velmora
