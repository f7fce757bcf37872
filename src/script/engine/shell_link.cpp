// The engine as the main window sees it. The stage answers for the screen;
// window-button events, sound, input and the debug server are served by
// their own parts once they exist; until then these calls find nothing to act on.
#include "graphics/stage/stage.h"
#include "graphics/video.h"
#include "save/save_data.h"
#include "script/engine/velmora.h"
#include "script/velmora_variables.h"
#include "shell/game_window.h"

namespace velmora {

std::shared_ptr<IShellEngine> CreateVelmora(CGameWindow* window) { return std::make_shared<CVelmora>(window); }

// No tag sets window-button events yet, so no script takes a button.
bool CVelmora::OnWindowButton(int32_t) { return false; }

void CVelmora::Wheel(bool) {}

void CVelmora::SetVariable(const std::string& name, int32_t value) { m_variables->SetInt(name, value); }

void CVelmora::Save(const std::string& name, int32_t flag, bool force) { m_saveData->Save(name, flag, force); }

void CVelmora::UpdateStage() { m_stage->Update(); }

void CVelmora::RenderStage() { m_stage->Render(); }

int32_t CVelmora::GetPowerSaving() const { return m_stage->GetPowerSaving(); }

void CVelmora::SetPowerSaving(int32_t value) { m_stage->SetPowerSaving(value); }

bool CVelmora::IsSoftwareRenderer() const { return m_stage->IsSoftwareRenderer(); }

bool CVelmora::HasMovie() const { return m_stage->GetVideo()->IsOpen(); }

void CVelmora::RefillSound() {}

void CVelmora::PollDebugServer() {}

}  // namespace velmora
