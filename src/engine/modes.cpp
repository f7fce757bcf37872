// The mode switches: auto mode, command skip, control skip and the avoid
// screen. Each mirrors itself in an "s.status." variable and fires its event.
#include "display/layer_set.h"
#include "display/graphics_renderer.h"
#include "stage/stage.h"
#include "graphics/surface_manager.h"
#include "graphics/velmora_layer.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "sound/sound_manager.h"

namespace velmora {

void CVelmora::SetAutoMode(bool on, bool force) {
    if ((on && !force && !m_autoModeAllowed) || on == m_autoMode) return;
    m_autoMode = on;
    // The indicator of the current message layer shows while auto mode is on.
    const auto icon = m_autoModeIcons.find(m_messageLayer);
    if (icon != m_autoModeIcons.end() && !icon->second.m_layer.empty() && (!on || icon->second.m_enabled)) {
        if (const auto layer = FindStageLayer(icon->second.m_layer)) layer->SetVisible(on);
    }
    m_variables->SetInt("s.status.automode", on ? 1 : 0);
    if (!on && !m_caret.IsWaitingOnCondition()) m_caret.ClearDeadline();  // the pending auto-mode delay goes
    (void)DispatchEvent(m_modeEvents[on ? kAutoModeIn : kAutoModeOut]);
}

void CVelmora::SetCommandSkip(bool on, bool force) {
    if ((on && !force && !m_skipAllowed) || on == m_commandSkip) return;
    m_commandSkip = on;
    m_variables->SetInt("s.status.commandskip", on ? 1 : 0);
    (void)DispatchEvent(m_modeEvents[on ? kCommandSkipIn : kCommandSkipOut]);
}

void CVelmora::SetControlSkip(bool on) {
    if ((on && !m_skipAllowed) || on == m_controlSkip) return;
    m_controlSkip = on;
    m_variables->SetInt("s.status.controlskip", on ? 1 : 0);
    (void)DispatchEvent(m_modeEvents[on ? kControlSkipIn : kControlSkipOut]);
}

void CVelmora::SetAvoid(bool on) {
    if (on == m_avoid) return;
    m_avoid = on;
    const auto root = std::dynamic_pointer_cast<CVelmoraLayer>(m_stage->GetRootLayer());
    CSurfaceManager& surfaces = *m_stage->GetSurfaceManager();
    if (on) {
        std::shared_ptr<ILayer> layer = m_stage->GetRenderer()->CreateLayer();
        layer->SetSurface(surfaces.GetSurface(m_avoidPicture));
        m_stage->SetAvoidLayer(std::move(layer));
    } else if (const std::shared_ptr<ILayer>& layer = m_stage->GetAvoidLayer()) {
        if (const auto surface = layer->GetSurface()) surfaces.Release(surface.get());  // its use of the picture
        m_stage->SetAvoidLayer(nullptr);
    }
    if (root) root->SuspendDragging(on);  // no drag goes on behind the avoid screen
    if (m_musicManager) m_musicManager->SetMute(on);
    if (m_soundEffectManager) m_soundEffectManager->SetMute(on);
    m_variables->SetInt("s.status.avoid", on ? 1 : 0);
}

}  // namespace velmora
