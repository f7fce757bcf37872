// Entering a run state as every waiting tag does; SetState builds on it.
#include "engine/velmora.h"

namespace velmora {

void CVelmora::EnterRunState(STATUS status) {
    if (m_caret.m_status == kStateLoading) return;  // a load's replay must not leave a wait behind
    (void)m_caret.SetStatus(status);
    // The game waits (for the player, a time, an effect, a peer): a load may follow again.
    if (status != kStateRun && status != kStateTransition && status != kStateQuit) m_loadUnwaited = false;
    m_caret.m_tween = 0;  // what a wait waits for, its tag says after this
    m_caret.m_textInputWait = false;
    SwitchLongPress();
}

}  // namespace velmora
