// Channel managers. Until the loaders decode files no channel is ever made,
// so Load reports failure and the per-channel operations find nothing.
#include "sound/sound_manager.h"

#include <cmath>

#include "resources/globals.h"
#include "sound/sound_player.h"

namespace velmora {

namespace {
const bool kSoundManagersRegistered =
    (RegisterGlobalRelease(GlobalSlot::kSoundManagers, [] { g_soundManagers.clear(); }), true);
}  // namespace

std::set<CSoundManager*> g_soundManagers;

CSoundManager::CSoundManager(std::shared_ptr<ISoundPlayerFactory> playerFactory,
                             std::shared_ptr<CSoundLoaders> loaders)
    : m_playerFactory(std::move(playerFactory)), m_loaders(std::move(loaders)) {
    g_soundManagers.insert(this);
}

CSoundManager::~CSoundManager() { g_soundManagers.erase(this); }

uint32_t CSoundManager::Load(const std::string& name, int32_t bufferMs) { return 0; }

bool CSoundManager::Play(uint32_t id, int32_t fadeInMs, bool loop) { return true; }

void CSoundManager::Stop(uint32_t id, int32_t fadeOutMs) {}

void CSoundManager::FadeVolume(uint32_t id, int32_t key, int32_t factor, int32_t ms) {}

void CSoundManager::FadePan(uint32_t id, int32_t pan, int32_t ms) {}

bool CSoundManager::HasChannel(uint32_t id) const { return m_channels.count(id) != 0; }

int32_t CSoundManager::IsPlaying(uint32_t id) const {
    const auto it = m_channels.find(id);
    return it == m_channels.end() ? 0 : it->second.m_player->GetState();
}

int32_t CSoundManager::GetKeyedVolume(uint32_t id, int32_t key) const {
    const auto it = m_channels.find(id);
    if (it == m_channels.end()) return -1;
    const auto factor = it->second.m_volumes.find(key);
    return factor == it->second.m_volumes.end() ? 1000 : factor->second;
}

int32_t CSoundManager::GetPan(uint32_t id) const {
    const auto it = m_channels.find(id);
    return it == m_channels.end() ? 0 : it->second.m_player->GetPan();
}

void CSoundManager::SetVolume(int32_t volume) {
    if (volume == m_volume) return;
    m_volume = volume;
    if (m_muted) return;
    for (auto& channel : m_channels) ApplyVolume(channel.second);
}

void CSoundManager::SetMute(bool mute) {
    m_muted = mute;
    for (auto& channel : m_channels) {
        if (mute) {
            channel.second.m_player->SetVolume(0);
        } else {
            ApplyVolume(channel.second);
        }
    }
}

void CSoundManager::SetFinishCallback(uint32_t id, std::function<void()> callback) {
    const auto it = m_channels.find(id);
    if (it != m_channels.end()) it->second.m_player->SetEndCallback(std::move(callback));
}

void CSoundManager::ClearFinishCallback(uint32_t id) {
    const auto it = m_channels.find(id);
    if (it != m_channels.end()) it->second.m_player->ClearEndCallback();
}

void CSoundManager::ApplyVolume(CSoundObject& channel) {
    if (m_muted) return;
    float volume = static_cast<float>(m_volume);
    for (const auto& factor : channel.m_volumes) volume = static_cast<float>(factor.second) * volume / 1000.0f;
    channel.m_player->SetVolume(static_cast<int32_t>(std::floor(volume + 0.5f)));
}

}  // namespace velmora
