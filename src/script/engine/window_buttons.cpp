// The game window's buttons (close, maximise, minimise) and display changes:
// a window-button event may take a button from the window, and what waits
// on the screen ends first.
#include "graphics/stage/stage.h"
#include "graphics/surface_manager.h"
#include "script/engine/velmora.h"
#include "script/velmora_variables.h"
#include "shell/game_window.h"

namespace velmora {

void CVelmora::OnMaximize(bool fromMaximize) {
    if (m_stage->IsSoftwareRenderer()) return;
    // A window that was just maximised stays so when the game asks for it.
    if (m_window && (!fromMaximize || m_variables->GetInt("s.enablemaximizedwindow") == 0))
        m_window->ToggleFullScreen();
    OnDisplayChanged();
}

void CVelmora::OnDisplayChanged() {
    if (m_stage->IsSoftwareRenderer()) return;
    // No image may be loading while the renderer's surfaces change.
    m_stage->GetSurfaceManager()->StopThread();
    m_stage->GetSurfaceManager()->StartThread();
    if (m_stage->GetTransitionMode() != CStage::kNoTransition) m_stage->SetBackPageDirty();
    m_stage->UpdateLayout();
}

}  // namespace velmora
