// The engine as the main window sees it: the stage answers for the screen;
// window-button events are served by their own part.
#include "graphics/stage/stage.h"
#include "graphics/video.h"
#include "net/server_socket.h"
#include "save/save_data.h"
#include "script/engine/velmora.h"
#include "script/velmora_variables.h"
#include "shell/game_window.h"
#include "shell/velmora_input.h"
#include "sound/sound_manager.h"
#include "sound/sound_player.h"

namespace velmora {

std::shared_ptr<IShellEngine> CreateVelmora(CGameWindow* window) { return std::make_shared<CVelmora>(window); }

void CVelmora::Wheel(bool up) { m_input->Wheel(up); }

void CVelmora::SetVariable(const std::string& name, int32_t value) { m_variables->SetInt(name, value); }

void CVelmora::Save(const std::string& name, int32_t flag, bool force) {
    m_saveData->Save(name, flag == 1, force);  // flag 1: with the back-log
}

void CVelmora::UpdateStage() { m_stage->Update(); }

void CVelmora::RenderStage() { m_stage->Render(); }

void CVelmora::RedrawStage() { m_stage->RequestRedraw(); }

int32_t CVelmora::GetPowerSaving() const { return m_stage->GetPowerSaving(); }

void CVelmora::SetPowerSaving(int32_t value) { m_stage->SetPowerSaving(value); }

bool CVelmora::IsSoftwareRenderer() const { return m_stage->IsSoftwareRenderer(); }

bool CVelmora::HasMovie() const { return m_stage->GetVideo()->IsOpen(); }

void CVelmora::RefillSound() {
    // A one-shot's end callback may reach Lua or tags that load a sound, and
    // a load purges the channels of both managers (a boot replaces them): the
    // walk holds the managers (the list's own copies) and players, over copies
    // of the ids.
    for (const std::shared_ptr<CSoundManager>& manager : {m_musicManager, m_soundEffectManager}) {
        for (const uint32_t id : manager->GetChannelIds())
            if (const std::shared_ptr<ISoundPlayer> player = manager->GetPlayer(id)) player->Update();
    }
}

void CVelmora::PollDebugServer() {
    if (m_debugServer) m_debugServer->Poll();
}

}  // namespace velmora
