#include "stage/game_video_host.h"

#include "shell/game_window.h"
#include "sound/sound_player.h"

namespace velmora {

platform::HWND CGameVideoHost::GetHandle() const { return m_window.GetHandle(); }

void CGameVideoHost::AddListener(const void* key, Listener listener) { m_window.AddListener(key, std::move(listener)); }

void CGameVideoHost::RemoveListener(const void* key) { m_window.RemoveListener(key); }

int32_t CGameVideoHost::VolumeToDecibels(int32_t volume) const { return CSoundPlayer::VolumeToDecibels(volume); }

}  // namespace velmora
