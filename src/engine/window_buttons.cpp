// The game window's buttons (close, maximise, minimise) and display changes:
// a window-button event may take a button from the window, and what waits
// on the screen ends first.
#include "display/tween_registry.h"
#include "stage/stage.h"
#include "graphics/surface_manager.h"
#include "graphics/video.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "shell/game_window.h"
#include "shell/widgets/dialog.h"

namespace velmora {

namespace {
// What a window button does while the avoid screen is shown ("avoid" "windowbutton").
enum : int32_t { kAvoidSwallows = 0, kAvoidLetsWindowAct = 1, kAvoidLeaves = 2 };
}  // namespace

bool CVelmora::OnWindowButton(int32_t button) {
    const auto own = m_windowButtonEvents.find(button);
    if (own == m_windowButtonEvents.end() && m_windowButtonEvent.GetName().empty()) return false;
    const CScriptBlock event = own != m_windowButtonEvents.end() ? own->second : m_windowButtonEvent;

    if (m_avoid) {
        if (m_avoidWindowButtonMode == kAvoidSwallows) return true;
        if (m_avoidWindowButtonMode == kAvoidLetsWindowAct) return false;
        if (m_avoidWindowButtonMode == kAvoidLeaves) SetAvoid(false);
    }

    // The event finds the script as if the player had ended what it waited for.
    switch (m_caret.m_status) {
    case kStateHidden:
        ShowMessageWindow();
        break;
    case kStateBackLog:
        CloseBackLog();
        break;
    case kStateVideo:
        m_stage->GetVideo()->Close();
        RestorePreviousState();
        break;
    case kStateHttp:
        RestorePreviousState();  // the request itself goes on
        break;
    case kStateDialog:
        OnDialogClosed(0, std::string());
        m_dialog->Destroy();
        break;
    default:
        if (m_stage->GetTransitionMode() != CStage::kNoTransition) {
            FinishTween(m_transitionTween);
            m_stage->Invalidate();
            RestorePreviousState();
        }
        break;
    }
    m_variables->SetInt("s.status.windowbutton", button);
    return !DispatchEvent(event);
}

void CVelmora::OnMaximize(bool fromMaximize) {
    // A window that was just maximised stays so when the game asks for it.
    if (m_window && (!fromMaximize || m_variables->GetInt("s.enablemaximizedwindow") == 0))
        m_window->ToggleFullScreen();
    OnDisplayChanged();
}

// Both renderers follow the window: the back buffer takes the client size
// and the logical screen is fitted into it again.
void CVelmora::OnDisplayChanged() {
    // No image may be loading while the renderer's surfaces change.
    m_stage->GetSurfaceManager()->StopThread();
    m_stage->FollowWindow();
    (void)m_stage->GetSurfaceManager()->StartThread();  // without one, images load when they are used
    PlaceTextField();
}

}  // namespace velmora
