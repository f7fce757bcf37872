// The sound device and its buffers: one SDL audio device whose callback
// pulls the mixer; secondary buffers hand their bytes to mixer voices.
#include "platform/direct_sound.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/repeated_lines.h"
#include "platform/sdl/alsa_errors.h"
#include "platform/sdl/sound_mixer.h"

namespace velmora::platform {

namespace {

constexpr int kOutputRate = 44100;
constexpr uint16_t kOutputSamples = 1024;  // frames per callback

// The open device; touched on the main thread only.
struct SSoundDevice {
    SDL_AudioDeviceID id = 0;
    bool subsystem = false;  // SDL_InitSubSystem counted us; else the dummy driver was started directly
    std::shared_ptr<CSoundMixer> mixer;
    // A process that ends without CloseSoundDevice must not leave the
    // callback running on a freed mixer; a device SDL already closed is ignored.
    ~SSoundDevice() {
        if (id != 0) SDL_CloseAudioDevice(id);
    }
};
SSoundDevice g_device;

void PullMix(void* mixer, Uint8* stream, int bytes) {
    static_cast<CSoundMixer*>(mixer)->Mix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(bytes) / 4);
}

SDL_AudioDeviceID OpenOutput(CSoundMixer* mixer) {
    SDL_AudioSpec wanted{};
    wanted.freq = kOutputRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = kOutputSamples;
    wanted.callback = PullMix;
    wanted.userdata = mixer;
    SDL_AudioSpec obtained{};
    return SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);  // SDL converts to what the card takes
}

// True when no driver opens.
[[nodiscard]] bool OpenDevice() {
    auto mixer = std::make_shared<CSoundMixer>(kOutputRate);
    SDL_AudioDeviceID id = 0;
    bool subsystem = false;
    SilenceAlsaErrors();  // our line below says what a failed probe means
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        subsystem = true;
        id = OpenOutput(mixer.get());
    }
    if (id == 0) {
        // No card (or no driver): the dummy driver keeps the device's clock, so
        // sounds still end and their waits still finish.
        // Each sound played asks again while none opens: said once, then with the count of the rest.
        WriteRepeatedLine("sound device", std::string("sound: no sound device (") + SDL_GetError() +
                                              "); the game plays silently");
        if (SDL_AudioInit("dummy") == 0) id = OpenOutput(mixer.get());
    }
    if (id == 0) {
        if (subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        else SDL_AudioQuit();
        return true;
    }
    g_device.id = id;
    g_device.subsystem = subsystem;
    g_device.mixer = std::move(mixer);
    SDL_PauseAudioDevice(id, 0);
    return false;
}

// The primary buffer: its format is the device's business, so it only checks the call.
class CPrimaryBuffer : public IDirectSoundBuffer {
public:
    HRESULT GetStatus(uint32_t* status) override {
        if (!status) return DSERR_INVALIDPARAM;
        *status = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
        return DS_OK;
    }
    HRESULT GetCurrentPosition(uint32_t* play, uint32_t* write) override {
        if (play) *play = 0;
        if (write) *write = 0;
        return DS_OK;
    }
    HRESULT SetFormat(const WAVEFORMATEX* format) override { return format ? DS_OK : DSERR_INVALIDPARAM; }
    HRESULT SetVolume(int32_t) override { return DSERR_INVALIDCALL; }
    HRESULT SetPan(int32_t) override { return DSERR_INVALIDCALL; }
    HRESULT SetCurrentPosition(uint32_t) override { return DSERR_INVALIDCALL; }
    HRESULT Lock(uint32_t, uint32_t, void**, uint32_t*, void**, uint32_t*, uint32_t) override {
        return DSERR_INVALIDCALL;
    }
    HRESULT Unlock(void*, uint32_t, void*, uint32_t) override { return DSERR_INVALIDCALL; }
    HRESULT Play(uint32_t, uint32_t, uint32_t) override { return DS_OK; }
    HRESULT Stop() override { return DS_OK; }
    HRESULT Restore() override { return DS_OK; }
};

// A secondary buffer: a voice of the mixer. Lock copies the bytes out into
// a staging area and Unlock copies them back in under the mixer's lock, so
// the device never plays a half-written region.
class CSecondaryBuffer : public IDirectSoundBuffer {
public:
    CSecondaryBuffer(std::shared_ptr<CSoundMixer> mixer, std::shared_ptr<SMixerVoice> voice)
        : m_mixer(std::move(mixer)), m_voice(std::move(voice)) {
        m_mixer->AddVoice(m_voice);
    }
    ~CSecondaryBuffer() override { m_mixer->RemoveVoice(m_voice.get()); }

    HRESULT GetStatus(uint32_t* status) override {
        if (!status) return DSERR_INVALIDPARAM;
        const std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
        *status = m_voice->playing ? DSBSTATUS_PLAYING | (m_voice->looping ? DSBSTATUS_LOOPING : 0) : 0;
        return DS_OK;
    }
    HRESULT GetCurrentPosition(uint32_t* play, uint32_t* write) override {
        const std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
        const uint32_t cursor = m_voice->GetCursor();
        if (play) *play = cursor;
        if (write) *write = cursor;  // the mixer reads under the lock: anything may be written right behind it
        return DS_OK;
    }
    HRESULT SetFormat(const WAVEFORMATEX*) override { return DSERR_INVALIDCALL; }
    HRESULT SetVolume(int32_t volume) override {
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
        const std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
        m_voice->volume = volume;
        m_voice->UpdateGains();
        return DS_OK;
    }
    HRESULT SetPan(int32_t pan) override {
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
        const std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
        m_voice->pan = pan;
        m_voice->UpdateGains();
        return DS_OK;
    }
    HRESULT SetCurrentPosition(uint32_t position) override {
        if (position >= m_size) return DSERR_INVALIDPARAM;
        const std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
        m_voice->SetCursor(position);
        return DS_OK;
    }
    HRESULT Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2, uint32_t* bytes2,
                 uint32_t) override {
        if (!part1 || !bytes1 || m_locked || offset >= m_size || bytes == 0 || bytes > m_size) {
            return DSERR_INVALIDPARAM;
        }
        const uint32_t first = std::min(bytes, m_size - offset);
        const uint32_t second = bytes - first;
        if (second != 0 && (!part2 || !bytes2)) return DSERR_INVALIDPARAM;
        try {
            m_staging.resize(bytes);
        } catch (const std::bad_alloc&) {
            return DSERR_OUTOFMEMORY;
        }
        {
            // What the caller leaves unwritten keeps its old bytes.
            const std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
            m_voice->CopyOut(offset, m_staging.data(), first);
            m_voice->CopyOut(0, m_staging.data() + first, second);
        }
        m_locked = true;
        m_lockOffset = offset;
        m_lockFirst = first;
        *part1 = m_staging.data();
        *bytes1 = first;
        if (part2) *part2 = second != 0 ? m_staging.data() + first : nullptr;
        if (bytes2) *bytes2 = second;
        return DS_OK;
    }
    HRESULT Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) override {
        if (!m_locked || part1 != m_staging.data() || bytes1 > m_lockFirst ||
            bytes2 > m_staging.size() - m_lockFirst || (bytes2 != 0 && part2 != m_staging.data() + m_lockFirst)) {
            return DSERR_INVALIDPARAM;
        }
        try {
            const std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
            m_voice->CopyIn(m_lockOffset, static_cast<const uint8_t*>(part1), bytes1);
            m_voice->CopyIn(0, static_cast<const uint8_t*>(part2 ? part2 : part1), bytes2);
        } catch (const std::bad_alloc&) {
            m_locked = false;
            m_staging.clear();
            return DSERR_OUTOFMEMORY;
        }
        m_locked = false;
        m_staging.clear();
        m_staging.shrink_to_fit();  // a static buffer's staging can be as large as the sound
        return DS_OK;
    }
    HRESULT Play(uint32_t, uint32_t, uint32_t flags) override {
        const std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
        m_voice->playing = true;
        m_voice->looping = (flags & DSBPLAY_LOOPING) != 0;
        return DS_OK;
    }
    HRESULT Stop() override {
        const std::lock_guard<std::mutex> lock(m_mixer->GetMutex());
        m_voice->playing = false;
        return DS_OK;
    }
    HRESULT Restore() override { return DS_OK; }  // our buffers live in main memory and are never lost

    void SetSize(uint32_t size) { m_size = size; }

private:
    std::shared_ptr<CSoundMixer> m_mixer;
    std::shared_ptr<SMixerVoice> m_voice;
    uint32_t m_size = 0;
    std::vector<uint8_t> m_staging;  // the locked bytes, main thread only
    bool m_locked = false;
    uint32_t m_lockOffset = 0;
    uint32_t m_lockFirst = 0;
};

// What a secondary buffer may hold: 8-bit unsigned or 16-bit signed PCM in
// one or two channels, with consistent block and byte-rate fields.
HRESULT CheckFormat(const WAVEFORMATEX& format) {
    if (format.wFormatTag != WAVE_FORMAT_PCM) return DSERR_BADFORMAT;
    if (format.nChannels < 1 || format.nChannels > 2) return DSERR_BADFORMAT;
    if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) return DSERR_BADFORMAT;
    if (format.nSamplesPerSec < DSBFREQUENCY_MIN || format.nSamplesPerSec > DSBFREQUENCY_MAX) {
        return DSERR_INVALIDPARAM;
    }
    const uint32_t block = format.wBitsPerSample / 8 * format.nChannels;
    if (format.nBlockAlign != block || format.nAvgBytesPerSec != block * format.nSamplesPerSec) {
        return DSERR_INVALIDPARAM;
    }
    return DS_OK;
}

class CDirectSound : public IDirectSound {
public:
    explicit CDirectSound(std::shared_ptr<CSoundMixer> mixer) : m_mixer(std::move(mixer)) {}

    HRESULT SetCooperativeLevel(HWND, uint32_t) override { return DS_OK; }  // one process, one device

    HRESULT CreateSoundBuffer(const DSBUFFERDESC* description,
                              std::shared_ptr<IDirectSoundBuffer>* buffer) override {
        if (!description || !buffer) return DSERR_INVALIDPARAM;
        buffer->reset();
        if (description->dwFlags & DSBCAPS_PRIMARYBUFFER) {
            if (description->dwBufferBytes != 0 || description->lpwfxFormat) return DSERR_INVALIDPARAM;
            *buffer = std::make_shared<CPrimaryBuffer>();
            return DS_OK;
        }
        if (!description->lpwfxFormat) return DSERR_INVALIDPARAM;
        const WAVEFORMATEX& format = *description->lpwfxFormat;
        if (const HRESULT result = CheckFormat(format); FAILED(result)) return result;
        const uint32_t size = description->dwBufferBytes;
        if (size < DSBSIZE_MIN || size > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
        try {
            auto voice = std::make_shared<SMixerVoice>();
            // It starts silent, which takes no memory until sound is written.
            voice->bitsPerSample = format.wBitsPerSample;
            voice->channels = format.nChannels;
            voice->blockAlign = format.nBlockAlign;
            voice->frameCount = size / format.nBlockAlign;
            voice->SetRate(format.nSamplesPerSec, m_mixer->GetOutputRate());
            auto secondary = std::make_shared<CSecondaryBuffer>(m_mixer, std::move(voice));
            secondary->SetSize(size);
            *buffer = std::move(secondary);
        } catch (const std::bad_alloc&) {
            return DSERR_OUTOFMEMORY;
        }
        return DS_OK;
    }

private:
    std::shared_ptr<CSoundMixer> m_mixer;
};

}  // namespace

HRESULT DirectSoundCreate(std::shared_ptr<IDirectSound>* device) {
    if (!device) return DSERR_INVALIDPARAM;
    device->reset();
    if (!g_device.mixer && OpenDevice()) return DSERR_NODRIVER;
    *device = std::make_shared<CDirectSound>(g_device.mixer);
    return DS_OK;
}

void CloseSoundDevice() {
    if (!g_device.mixer) return;
    SDL_CloseAudioDevice(g_device.id);
    if (g_device.subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    else SDL_AudioQuit();
    g_device.id = 0;
    g_device.subsystem = false;
    g_device.mixer.reset();
}

std::shared_ptr<CSoundMixer> GetSoundMixer() { return g_device.mixer; }

void HoldSoundOutput(bool hold) {
    if (g_device.id != 0) SDL_PauseAudioDevice(g_device.id, hold ? 1 : 0);
}

}  // namespace velmora::platform
