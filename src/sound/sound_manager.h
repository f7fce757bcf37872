// Channel managers: numbered sound channels with volume factors and fades.
// The engine keeps one for background music and one for sound effects.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

namespace velmora {

class CSoundLoaders;
class ISoundPlayer;
class ISoundPlayerFactory;

class CSoundManager {
public:
    // One channel: a player and the volume factors that multiply into its volume.
    class CSoundObject {
    public:
        virtual ~CSoundObject() = default;
        CSoundManager* m_owner = nullptr;
        std::shared_ptr<ISoundPlayer> m_player;
        std::map<int32_t, int32_t> m_volumes;  // key -> factor 0..1000; a missing key counts as 1000
        std::map<int32_t, uint32_t> m_tweens;  // key -> running tween id
    };
    using Channels = std::unordered_map<uint32_t, CSoundObject>;

    // Enters the process-wide set of managers; the destructor leaves it.
    CSoundManager(std::shared_ptr<ISoundPlayerFactory> playerFactory, std::shared_ptr<CSoundLoaders> loaders);
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;
    virtual ~CSoundManager();

    uint32_t Load(const std::string& name, int32_t bufferMs);       // new channel id; 0 on failure
    [[nodiscard]] bool Play(uint32_t id, int32_t fadeInMs, bool loop);  // true without the channel or on failure
    void Stop(uint32_t id, int32_t fadeOutMs);
    void FadeVolume(uint32_t id, int32_t key, int32_t factor, int32_t ms);  // ms 0 sets it at once
    void FadePan(uint32_t id, int32_t pan, int32_t ms);
    bool HasChannel(uint32_t id) const;
    int32_t IsPlaying(uint32_t id) const;                     // 0 stopped or no channel, 1 once, 2 looping
    int32_t GetKeyedVolume(uint32_t id, int32_t key) const;  // 1000 when the key has none; -1 without the channel
    int32_t GetGain(uint32_t id) const { return GetKeyedVolume(id, 0); }
    int32_t GetPan(uint32_t id) const;                       // 0 without the channel
    void SetVolume(int32_t volume);  // manager volume 0..1000; reapplied to every channel when it changes
    int32_t GetVolume() const { return m_volume; }
    void SetMute(bool mute);
    bool IsMuted() const { return m_muted; }
    void SetFinishCallback(uint32_t id, std::function<void()> callback);
    void ClearFinishCallback(uint32_t id);
    // The channel table in its own order; the frame refills each channel's player.
    const Channels& GetChannels() const { return m_channels; }

private:
    void ApplyVolume(CSoundObject& channel);

    std::shared_ptr<ISoundPlayerFactory> m_playerFactory;
    std::shared_ptr<CSoundLoaders> m_loaders;
    Channels m_channels;
    uint32_t m_nextId = 1;
    int32_t m_volume = 1000;
    bool m_muted = false;
};

// Every live channel manager.
extern std::set<CSoundManager*> g_soundManagers;

}  // namespace velmora
