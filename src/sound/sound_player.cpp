// The sound player until the sound device layer exists: nothing opens, so
// nothing plays and nothing is refilled.
#include "sound/sound_player.h"

namespace velmora {

CSoundPlayer::CSoundPlayer(platform::HWND window) {}

bool CSoundPlayer::Open(std::shared_ptr<ISound> source, int32_t bufferMs) { return true; }

void CSoundPlayer::Close() {}

void CSoundPlayer::Update() {}

bool CSoundPlayer::Play(bool loop) { return true; }

void CSoundPlayer::Stop() {}

std::shared_ptr<ISoundPlayer> CSoundPlayerFactory::Create() { return std::make_shared<CSoundPlayer>(m_window); }

}  // namespace velmora
