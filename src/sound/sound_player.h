// Sound players: one source played through the sound device, streamed in two
// halves that each frame's Update refills.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/sdl/window_types.h"

namespace velmora {

class ISound;

class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    // bufferMs > 0: halves of that length; -1: one static buffer; else halves of 2 s. True on failure.
    [[nodiscard]] virtual bool Open(std::shared_ptr<ISound> source, int32_t bufferMs) = 0;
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

// The player of the game window. Playing comes with the sound subsystem:
// until then Open fails and the player stays stopped.
class CSoundPlayer : public ISoundPlayer {
public:
    explicit CSoundPlayer(platform::HWND window);
    [[nodiscard]] bool Open(std::shared_ptr<ISound> source, int32_t bufferMs) override;
    void Close() override;
    void Update() override;
    [[nodiscard]] bool Play(bool loop) override;
    void Stop() override;
    int32_t GetState() const override { return 0; }
    uint32_t GetStartTime() const override { return 0; }
    int32_t GetVolume() const override { return m_volume; }
    int32_t GetPan() const override { return m_pan; }
    std::function<void()> GetEndCallback() const override { return m_endCallback; }
    void SetVolume(int32_t volume) override { m_volume = volume; }
    void SetPan(int32_t pan) override { m_pan = pan; }
    void SetEndCallback(std::function<void()> callback) override { m_endCallback = std::move(callback); }
    void ClearEndCallback() override { m_endCallback = nullptr; }

private:
    int32_t m_volume = 0;
    int32_t m_pan = 0;
    std::function<void()> m_endCallback;
};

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

}  // namespace velmora
