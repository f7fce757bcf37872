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
#include <vector>

#include "sound/sound.h"

namespace velmora {

class CSoundLoaders;
class ISoundPlayer;
class ISoundPlayerFactory;

constexpr uint32_t kNoChannel = 0;  // what a failed Load returns

// Keys of a channel's volume factors and tweens.
constexpr int32_t kPanKey = -2;   // the pan fade (no factor)
constexpr int32_t kFadeKey = -1;  // fade-in of Play, fade-out of Stop
constexpr int32_t kGainKey = 0;   // the tags' "gain"
constexpr int32_t kEffectGainKey = 1;  // "s.segain." + the effect's name

class CSoundManager {
public:
    // One channel: a player and the volume factors that multiply into its
    // volume. Its tweens hold plain pointers to it (or its player), so it
    // stops them before it goes, and never moves.
    class CSoundObject {
    public:
        CSoundObject(CSoundManager* owner, std::shared_ptr<ISoundPlayer> player)
            : m_owner(owner), m_player(std::move(player)) {}
        CSoundObject(const CSoundObject&) = delete;
        CSoundObject& operator=(const CSoundObject&) = delete;
        virtual ~CSoundObject();

        void SetKeyedVolume(int32_t key, int32_t value);  // stores the factor, then ApplyVolume
        // The manager volume times each factor / 1000 in ascending key order,
        // rounded half up; 0 while the manager is muted.
        void ApplyVolume();
        void StopTween(int32_t key);  // the running tween of that key, if any

        CSoundManager* m_owner;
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

    // A manager keeps at most this many channels, each with a device buffer
    // (up to some hundreds of kilobytes): far more than a scene plays at once.
    static constexpr size_t kMaxChannels = 256;

    // Purges the stopped channels of every manager first, even when the load
    // then fails. The new channel id (from 1, never reused), or kNoChannel
    // with the reason in *why when given.
    uint32_t Load(const std::string& name, int32_t bufferMs, SoundFailure* why = nullptr);
    // True without the channel or on failure, with the reason in *why when
    // given (kNone when the player cannot tell).
    [[nodiscard]] bool Play(uint32_t id, int32_t fadeInMs, bool loop, SoundFailure* why = nullptr);
    // A fade-out stops the player when it ends (the next Load purges the
    // channel); time 0 removes the channel at once.
    void Stop(uint32_t id, int32_t fadeOutMs);
    void FadeVolume(uint32_t id, int32_t key, int32_t factor, int32_t ms);  // ms 0 sets it at once
    void FadePan(uint32_t id, int32_t pan, int32_t ms);                      // -1000..1000
    bool HasChannel(uint32_t id) const;
    int32_t IsPlaying(uint32_t id) const;                     // 0 stopped or no channel, 1 once, 2 looping
    int32_t GetKeyedVolume(uint32_t id, int32_t key) const;  // 1000 when the key has none; -1 without the channel
    int32_t GetGain(uint32_t id) const { return GetKeyedVolume(id, kGainKey); }
    int32_t GetPan(uint32_t id) const;                       // 0 without the channel
    void SetVolume(int32_t volume);  // manager volume 0..1000; reapplied to every channel when it changes
    int32_t GetVolume() const { return m_volume; }
    void SetMute(bool mute);  // muted channels play on at volume 0; unmuting applies their volumes
    bool IsMuted() const { return m_muted; }
    void SetFinishCallback(uint32_t id, std::function<void()> callback);  // when a one-shot ends
    void ClearFinishCallback(uint32_t id);
    // The channel table in its own order.
    const Channels& GetChannels() const { return m_channels; }
    // The ids, for walks whose steps may load (and so purge) channels.
    std::vector<uint32_t> GetChannelIds() const;
    std::shared_ptr<ISoundPlayer> GetPlayer(uint32_t id) const;  // empty without the channel

private:
    CSoundObject* Find(uint32_t id);
    // Registers the channel's tween of that key from `from` to `to` over ms.
    void StartTween(CSoundObject& channel, int32_t key, std::function<void(int)> setter, int32_t from, int32_t to,
                    int32_t ms, std::function<void()> onFinish = nullptr);
    void PurgeStopped();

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
