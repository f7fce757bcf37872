// Sound players: one source played through a device buffer that is either
// streamed in two halves, which each frame's Update refills, or static,
// holding the whole sound.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/direct_sound.h"
#include "platform/window_types.h"
#include "sound/sound.h"

namespace velmora {

class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    // bufferMs > 0: halves of that length; -1: one static buffer; else halves of 2 s. True on failure.
    [[nodiscard]] virtual bool Open(std::shared_ptr<ISound> source, int32_t bufferMs) = 0;
    // Why the last Open or Play failed; kNone when it did not, or when the player cannot tell.
    virtual SoundFailure GetFailure() const { return SoundFailure::kNone; }
    virtual void Close() = 0;
    virtual void Update() = 0;                        // refills the played half; nothing while stopped
    [[nodiscard]] virtual bool Play(bool loop) = 0;   // true on failure
    virtual void Stop() = 0;
    virtual int32_t GetState() const = 0;             // 0 stopped, 1 playing once, 2 looping
    virtual uint32_t GetStartTime() const = 0;
    virtual int32_t GetVolume() const = 0;            // 0..1000
    virtual int32_t GetPan() const = 0;               // -1000..1000
    virtual std::function<void()> GetEndCallback() const = 0;
    virtual void SetVolume(int32_t volume) = 0;
    virtual void SetPan(int32_t pan) = 0;
    virtual void SetEndCallback(std::function<void()> callback) = 0;
    virtual void ClearEndCallback() = 0;
};

// Every failing device call closes the player (state 0, no end callback, nothing logged).
class CSoundPlayer : public ISoundPlayer {
public:
    // Endless silence, 44100 Hz 16-bit stereo, for the process's silence player.
    class CSilence : public ISound {
    public:
        [[nodiscard]] bool Open(std::shared_ptr<CFile>) override { return true; }  // never opened from a file
        void Preload() override {}
        uint32_t Read(void* buffer, uint32_t count) override;  // count zero bytes
        void Rewind() override {}
        uint32_t GetSampleRate() const override { return 44100; }
        uint16_t GetBitsPerSample() const override { return 16; }
        uint16_t GetChannels() const override { return 2; }
        uint32_t GetDataSize() const override { return 176400; }  // one second
        uint32_t GetLoopDataSize() const override { return 0; }
    };

    explicit CSoundPlayer(platform::HWND window);
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;
    ~CSoundPlayer() override;

    // The first Open of any player starts the silence player.
    [[nodiscard]] bool Open(std::shared_ptr<ISound> source, int32_t bufferMs) override;
    SoundFailure GetFailure() const override { return m_failure; }
    void Close() override;  // keeps volume, pan and end callback
    // Static: restarts a looping buffer the device stopped, ends a one-shot.
    // Streaming: refills the half the cursor has left; a one-shot ends two
    // refills after its last bytes, calling the end callback.
    void Update() override;
    // Fills the first half (or the whole static buffer) and starts; false,
    // changing nothing, when already playing.
    [[nodiscard]] bool Play(bool loop) override;
    void Stop() override;  // rewinds the buffer, not the source; no end callback
    int32_t GetState() const override { return static_cast<int32_t>(m_state); }
    uint32_t GetStartTime() const override { return m_startTime; }
    int32_t GetVolume() const override { return m_volume; }
    int32_t GetPan() const override { return m_pan; }
    std::function<void()> GetEndCallback() const override { return m_endCallback; }
    void SetVolume(int32_t volume) override;  // 0..1000, applied in hundredths of a decibel
    void SetPan(int32_t pan) override;        // -1000..1000, the far side attenuated alike
    void SetEndCallback(std::function<void()> callback) override { m_endCallback = std::move(callback); }
    void ClearEndCallback() override { m_endCallback = nullptr; }

    // The device levels of the player's scales.
    static int32_t VolumeToDecibels(int32_t volume);  // 500 -> -602
    static int32_t PanToDecibels(int32_t pan);        // 500 -> 602

    uint32_t GetHalfSize() const { return m_halfSize; }
    bool IsStatic() const { return m_static; }

private:
    // Locks bytes of the secondary buffer, restoring a lost buffer once. True
    // on failure, which a lack of memory names in m_failure.
    [[nodiscard]] bool LockBuffer(uint32_t offset, uint32_t bytes, void** region, uint32_t* locked);
    // Fills the rest of a region that a read of a looping sound filled got
    // bytes of, rewinding the source at each end; false when it stopped
    // short (the rest is left as it was).
    [[nodiscard]] bool FillLooping(uint8_t* region, uint32_t count, uint32_t got);
    void FillSilence(uint8_t* region, uint32_t count) const;
    void EndPlayback();  // stops and calls the end callback, the last thing it does

    platform::HWND m_window;
    std::shared_ptr<platform::IDirectSound> m_device;
    std::shared_ptr<platform::IDirectSoundBuffer> m_primary;
    std::shared_ptr<platform::IDirectSoundBuffer> m_secondary;
    platform::WAVEFORMATEX m_format;
    uint32_t m_halfSize = 0;
    uint32_t m_state = 0;      // 0 stopped, 1 playing once, 2 looping
    uint32_t m_startTime = 0;
    int32_t m_volume = 1000;
    int32_t m_pan = 0;
    std::function<void()> m_endCallback;
    std::shared_ptr<ISound> m_source;
    bool m_static = false;
    bool m_nextHalf = false;    // false: the next refill writes the first half
    uint32_t m_lastPlayCursor = 0;
    uint32_t m_endCountdown = 0;  // refills left before a one-shot stops; 0 = not counting
    SoundFailure m_failure = SoundFailure::kNone;  // of the last Open or Play
};

std::shared_ptr<CSoundPlayer> MakeSoundPlayer(platform::HWND window);

class ISoundPlayerFactory {
public:
    virtual ~ISoundPlayerFactory() = default;
    virtual std::shared_ptr<ISoundPlayer> Create() = 0;  // a new, closed player
};

// Makes players for the game window.
class CSoundPlayerFactory : public ISoundPlayerFactory {
public:
    explicit CSoundPlayerFactory(platform::HWND window) : m_window(window) {}
    std::shared_ptr<ISoundPlayer> Create() override;

private:
    platform::HWND m_window;
};

// The process's silence player, empty until the first Open of any player.
std::shared_ptr<CSoundPlayer> GetSilencePlayer();

}  // namespace velmora
