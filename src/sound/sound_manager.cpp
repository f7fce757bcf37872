// Channel managers: loading into numbered channels, the purge of stopped
// channels, volume products, fades and mute.
#include "sound/sound_manager.h"

#include <cmath>

#include "display/tween.h"
#include "display/tween_registry.h"
#include "resources/globals.h"
#include "sound/sound_loader.h"
#include "sound/sound_player.h"

namespace velmora {

namespace {
// The comma expression registers the release hook during static initialisation and still yields a
// bool to initialise the constant.
const bool kSoundManagersRegistered =
    (RegisterGlobalRelease(GlobalSlot::kSoundManagers, [] { g_soundManagers.clear(); }), true);
}  // namespace

// Plain pointers: each manager's constructor adds itself and its destructor removes itself.
std::set<CSoundManager*> g_soundManagers;

CSoundManager::CSoundObject::~CSoundObject() {
    // The tweens point at this channel and its player.
    for (const auto& [key, id] : m_tweens) velmora::StopTween(id);
}

void CSoundManager::CSoundObject::SetKeyedVolume(int32_t key, int32_t value) {
    // Each factor change recomputes the whole product, so every tween step is heard at once.
    m_volumes[key] = value;
    ApplyVolume();
}

void CSoundManager::CSoundObject::ApplyVolume() {
    if (m_owner->m_muted) {
        m_player->SetVolume(0);  // so that nothing new is heard behind a mute
        return;
    }
    // Single precision, in key order: the rounding of the product depends on both.
    float volume = static_cast<float>(m_owner->m_volume);
    // Example: manager 800 with factors {-1: 500, 0: 750} gives 500*800/1000 = 400, then
    // 750*400/1000 = 300. The pan key never enters m_volumes, because FadePan sets no factor.
    for (const auto& factor : m_volumes) volume = static_cast<float>(factor.second) * volume / 1000.0f;
    // Adding 0.5 before floor rounds half up: 0.5 becomes 1, and 299.4 becomes 299.
    m_player->SetVolume(static_cast<int32_t>(std::floor(volume + 0.5f)));
}

void CSoundManager::CSoundObject::StopTween(int32_t key) {
    const auto tween = m_tweens.find(key);
    if (tween == m_tweens.end()) return;
    velmora::StopTween(tween->second);
    // The entry is erased so that the map never keeps the id of a stopped tween.
    m_tweens.erase(tween);
}

CSoundManager::CSoundManager(std::shared_ptr<ISoundPlayerFactory> playerFactory,
                             std::shared_ptr<CSoundLoaders> loaders)
    : m_playerFactory(std::move(playerFactory)), m_loaders(std::move(loaders)) {
    // Being in the set lets a Load on any manager purge this manager's stopped channels.
    g_soundManagers.insert(this);
}

CSoundManager::~CSoundManager() {
    g_soundManagers.erase(this);
    m_channels.clear();  // while the manager the channels point at is whole
}

void CSoundManager::PurgeStopped() {
    for (auto it = m_channels.begin(); it != m_channels.end();) {
        // State 0 is stopped. Erasing destroys the channel, which stops its tweens. This includes
        // a finished fade-out, whose end only stopped the player.
        if (it->second.m_player->GetState() == 0)
            it = m_channels.erase(it);
        else
            ++it;
    }
}

uint32_t CSoundManager::Load(const std::string& name, int32_t bufferMs, SoundFailure* why) {
    const auto fail = [why](SoundFailure failure) {
        // A player that reports kNone is turned into kUnreadable, so a failed Load never reports
        // kNone.
        if (why) *why = failure == SoundFailure::kNone ? SoundFailure::kUnreadable : failure;
        return kNoChannel;
    };
    // Purging before the count check keeps stopped channels from counting against kMaxChannels.
    for (CSoundManager* manager : g_soundManagers) manager->PurgeStopped();
    if (m_channels.size() >= kMaxChannels) return fail(SoundFailure::kChannelsFull);
    std::shared_ptr<ISound> source;
    if (m_loaders->Load(source, name)) return fail(SoundFailure::kUnreadable);
    std::shared_ptr<ISoundPlayer> player = m_playerFactory->Create();
    if (player->Open(std::move(source), bufferMs)) return fail(player->GetFailure());
    // Its volume waits for Play, but a muted manager must keep even a new channel silent.
    if (m_muted) player->SetVolume(0);
    // Ids start at 1 and only increase, so kNoChannel (0) never names a channel.
    const uint32_t id = m_nextId++;
    // try_emplace builds the channel inside its map node. Nodes of an unordered_map keep their
    // address across rehashes, which keeps valid the pointers that tweens hold.
    m_channels.try_emplace(id, this, std::move(player));
    if (why) *why = SoundFailure::kNone;
    return id;
}

CSoundManager::CSoundObject* CSoundManager::Find(uint32_t id) {
    const auto it = m_channels.find(id);
    return it == m_channels.end() ? nullptr : &it->second;
}

void CSoundManager::StartTween(CSoundObject& channel, int32_t key, std::function<void(int)> setter, int32_t from,
                               int32_t to, int32_t ms, std::function<void()> onFinish) {
    auto tween = std::make_unique<TTween<int>>(std::move(setter), from, to, ms);
    if (onFinish) tween->SetOnFinish(std::move(onFinish));
    // Assigning replaces the key's stored id, so each caller stops that key's running tween first.
    channel.m_tweens[key] = RegisterTween(std::move(tween));
}

bool CSoundManager::Play(uint32_t id, int32_t fadeInMs, bool loop, SoundFailure* why) {
    if (why) *why = SoundFailure::kNone;
    CSoundObject* channel = Find(id);
    if (!channel) return true;
    // A running fade, such as a fade-out, is stopped so that it does not keep writing the same
    // factor.
    channel->StopTween(kFadeKey);
    if (fadeInMs != 0) {
        // The factor drops to 0 before the tween starts, so the sound begins silent and rises from
        // 0 to 1000.
        channel->SetKeyedVolume(kFadeKey, 0);
        StartTween(*channel, kFadeKey, [channel](int value) { channel->SetKeyedVolume(kFadeKey, value); }, 0, 1000,
                   fadeInMs);
    } else {
        // Without a fade, the stored factors are applied as they stand, including any kFadeKey
        // factor left by an earlier fade.
        channel->ApplyVolume();
    }
    if (!channel->m_player->Play(loop)) return false;
    if (why) *why = channel->m_player->GetFailure();
    return true;
}

void CSoundManager::Stop(uint32_t id, int32_t fadeOutMs) {
    CSoundObject* channel = Find(id);
    if (!channel) return;
    channel->StopTween(kFadeKey);
    if (fadeOutMs == 0) {
        m_channels.erase(id);  // its player goes with it, which silences it
        return;
    }
    const auto factor = channel->m_volumes.find(kFadeKey);
    // A fade-in stopped at 600 fades out from 600, over the full fadeOutMs.
    const int32_t from = factor == channel->m_volumes.end() ? 1000 : factor->second;  // a fade-in half-way
    ISoundPlayer* player = channel->m_player.get();
    StartTween(*channel, kFadeKey, [channel](int value) { channel->SetKeyedVolume(kFadeKey, value); }, from, 0,
               fadeOutMs, [player] { player->Stop(); });
}

void CSoundManager::FadeVolume(uint32_t id, int32_t key, int32_t factor, int32_t ms) {
    CSoundObject* channel = Find(id);
    if (!channel) return;
    channel->StopTween(key);
    if (ms == 0) {
        channel->SetKeyedVolume(key, factor);
        return;
    }
    const auto current = channel->m_volumes.find(key);
    // A key with no factor starts at 1000, the same value ApplyVolume uses for it.
    const int32_t from = current == channel->m_volumes.end() ? 1000 : current->second;
    StartTween(*channel, key, [channel, key](int value) { channel->SetKeyedVolume(key, value); }, from, factor, ms);
}

void CSoundManager::FadePan(uint32_t id, int32_t pan, int32_t ms) {
    CSoundObject* channel = Find(id);
    if (!channel) return;
    channel->StopTween(kPanKey);
    ISoundPlayer* player = channel->m_player.get();
    if (ms == 0) {
        player->SetPan(pan);
        return;
    }
    // The fade starts from the player's current pan.
    StartTween(*channel, kPanKey, [player](int value) { player->SetPan(value); }, player->GetPan(), pan, ms);
}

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
    // While muted, the new volume is only stored; SetMute(false) applies it later.
    if (volume == m_volume) return;
    m_volume = volume;
    if (m_muted) return;
    for (auto& channel : m_channels) channel.second.ApplyVolume();
}

void CSoundManager::SetMute(bool mute) {
    m_muted = mute;
    // Volumes are reapplied even when the mute state is unchanged.
    for (auto& channel : m_channels) channel.second.ApplyVolume();  // 0 while muted
}

void CSoundManager::SetFinishCallback(uint32_t id, std::function<void()> callback) {
    if (CSoundObject* channel = Find(id)) channel->m_player->SetEndCallback(std::move(callback));
}

void CSoundManager::ClearFinishCallback(uint32_t id) {
    if (CSoundObject* channel = Find(id)) channel->m_player->ClearEndCallback();
}

// This is a copy, so a walk whose steps load, and so erase channels, never iterates a changed map.
std::vector<uint32_t> CSoundManager::GetChannelIds() const {
    std::vector<uint32_t> ids;
    ids.reserve(m_channels.size());
    for (const auto& channel : m_channels) ids.push_back(channel.first);
    return ids;
}

std::shared_ptr<ISoundPlayer> CSoundManager::GetPlayer(uint32_t id) const {
    const auto it = m_channels.find(id);
    // The caller shares ownership, so the player outlives the channel if the channel is purged.
    return it == m_channels.end() ? nullptr : it->second.m_player;
}

}  // namespace velmora
