// The sound player: opening a device buffer for a source, the half refills
// that keep a streaming buffer ahead of the play cursor, and the end of a
// one-shot.
#include "sound/sound_player.h"

#include <cmath>
#include <cstring>

#include "resources/clock.h"
#include "resources/globals.h"

namespace velmora {

using namespace platform;

namespace {

constexpr int32_t kStaticBuffer = -1;  // buffer length that asks for one buffer holding the whole sound
constexpr uint32_t kSecondaryFlags = DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN |
                                     DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GLOBALFOCUS |
                                     DSBCAPS_GETCURRENTPOSITION2;

std::shared_ptr<CSoundPlayer> g_silencePlayer;

// The silence player and the device go at exit, while SDL still works.
const bool kSoundDeviceRegistered = (RegisterGlobalRelease(GlobalSlot::kSharedSoundDevice,
                                                           [] {
                                                               g_silencePlayer.reset();
                                                               CloseSoundDevice();
                                                           }),
                                     true);

bool Failed(HRESULT result) { return FAILED(result); }
bool FailedToStart(HRESULT result) { return FAILED(result) && result != DSERR_BUFFERLOST; }  // lost counts as started

}  // namespace

uint32_t CSoundPlayer::CSilence::Read(void* buffer, uint32_t count) {
    std::memset(buffer, 0, count);
    return count;
}

std::shared_ptr<CSoundPlayer> GetSilencePlayer() { return g_silencePlayer; }

std::shared_ptr<CSoundPlayer> MakeSoundPlayer(HWND window) { return std::make_shared<CSoundPlayer>(window); }

std::shared_ptr<ISoundPlayer> CSoundPlayerFactory::Create() { return MakeSoundPlayer(m_window); }

CSoundPlayer::CSoundPlayer(HWND window) : m_window(window) {}

CSoundPlayer::~CSoundPlayer() { Close(); }

int32_t CSoundPlayer::VolumeToDecibels(int32_t volume) {
    if (volume >= 1000) return DSBVOLUME_MAX;
    if (volume <= 0) return DSBVOLUME_MIN;
    return static_cast<int32_t>(std::floor(2000.0 * std::log10(volume / 1000.0) + 0.5));
}

int32_t CSoundPlayer::PanToDecibels(int32_t pan) {
    if (pan >= 1000) return DSBPAN_RIGHT;
    if (pan <= -1000) return DSBPAN_LEFT;
    if (pan == 0) return 0;
    if (pan > 0) return static_cast<int32_t>(std::floor(-2000.0 * std::log10((1000 - pan) / 1000.0) + 0.5));
    return static_cast<int32_t>(std::floor(2000.0 * std::log10((pan + 1000) / 1000.0) + 0.5));
}

bool CSoundPlayer::Open(std::shared_ptr<ISound> source, int32_t bufferMs) {
    if (!g_silencePlayer) {
        g_silencePlayer = MakeSoundPlayer(m_window);  // set first: its own Open must not start another
        (void)g_silencePlayer->Open(std::make_shared<CSilence>(), 1);
        (void)g_silencePlayer->Play(true);
    }
    Close();
    const auto fail = [this](SoundFailure failure) {
        Close();
        m_failure = failure;
        return true;
    };
    if (!source) return fail(SoundFailure::kUnreadable);
    if (Failed(DirectSoundCreate(&m_device)) || Failed(m_device->SetCooperativeLevel(m_window, DSSCL_PRIORITY)))
        return fail(SoundFailure::kNoDevice);
    DSBUFFERDESC primary;
    primary.dwFlags = DSBCAPS_PRIMARYBUFFER;
    if (Failed(m_device->CreateSoundBuffer(&primary, &m_primary))) return fail(SoundFailure::kNoDevice);

    m_format.wFormatTag = WAVE_FORMAT_PCM;
    m_format.cbSize = 18;
    m_format.nSamplesPerSec = source->GetSampleRate();
    m_format.wBitsPerSample = source->GetBitsPerSample();
    m_format.nChannels = source->GetChannels();
    m_format.nBlockAlign = static_cast<uint16_t>(m_format.wBitsPerSample / 8 * m_format.nChannels);
    m_format.nAvgBytesPerSec = m_format.nBlockAlign * m_format.nSamplesPerSec;
    // In 64 bits: a long buffer must not wrap round to a short one. A half is
    // whole frames, so that the second half starts on a sample.
    const uint64_t bytesPerSecond = m_format.nAvgBytesPerSec;
    uint64_t half = bufferMs > 0 ? bytesPerSecond * static_cast<uint64_t>(bufferMs) / 1000 : bytesPerSecond * 2;
    if (m_format.nBlockAlign != 0) half -= half % m_format.nBlockAlign;
    if (Failed(m_primary->SetFormat(&m_format))) return fail(SoundFailure::kUnreadable);

    m_static = bufferMs == kStaticBuffer;
    const uint64_t bytes = m_static ? uint64_t{source->GetDataSize()} + source->GetLoopDataSize() : half * 2;
    if (bytes > DSBSIZE_MAX) return fail(SoundFailure::kTooLarge);
    WAVEFORMATEX format = m_format;
    format.cbSize = 0;  // plain PCM record
    DSBUFFERDESC secondary;
    secondary.dwFlags = kSecondaryFlags;
    secondary.dwBufferBytes = static_cast<uint32_t>(bytes);
    secondary.lpwfxFormat = &format;
    if (const HRESULT result = m_device->CreateSoundBuffer(&secondary, &m_secondary); Failed(result))
        return fail(result == DSERR_OUTOFMEMORY ? SoundFailure::kNoMemory : SoundFailure::kUnreadable);
    m_halfSize = static_cast<uint32_t>(half);
    m_source = std::move(source);
    m_failure = SoundFailure::kNone;
    return false;
}

void CSoundPlayer::Close() {
    m_secondary.reset();
    m_primary.reset();
    m_device.reset();
    m_source.reset();
    m_format = WAVEFORMATEX{};
    m_halfSize = 0;
    m_state = 0;
    m_startTime = 0;
    m_static = false;
    m_nextHalf = false;
    m_lastPlayCursor = 0;
    m_endCountdown = 0;
}

bool CSoundPlayer::LockBuffer(uint32_t offset, uint32_t bytes, void** region, uint32_t* locked) {
    void* second = nullptr;
    uint32_t secondBytes = 0;
    HRESULT result = m_secondary->Lock(offset, bytes, region, locked, &second, &secondBytes, 0);
    if (result == DSERR_BUFFERLOST) {
        if (Failed(m_secondary->Restore())) return true;
        result = m_secondary->Lock(offset, bytes, region, locked, &second, &secondBytes, 0);
    }
    if (result == DSERR_OUTOFMEMORY) m_failure = SoundFailure::kNoMemory;
    return Failed(result);
}

void CSoundPlayer::FillSilence(uint8_t* region, uint32_t count) const {
    std::memset(region, m_source->GetBitsPerSample() == 8 ? 0x80 : 0, count);  // 8-bit samples are unsigned
}

bool CSoundPlayer::Play(bool loop) {
    m_failure = SoundFailure::kNone;
    if (!m_secondary) return true;
    if (m_state != 0) return false;
    uint32_t n = m_static ? m_source->GetDataSize() + m_source->GetLoopDataSize() : m_halfSize;

    void* region = nullptr;
    uint32_t locked = 0;
    if (LockBuffer(0, n, &region, &locked)) {
        Close();
        return true;
    }
    m_source->Rewind();
    auto* out = static_cast<uint8_t*>(region);
    const uint32_t got = m_source->Read(out, n);
    // Nothing read, or a result above the request (the read error), fails the
    // start: an unsigned count must never be taken for a long read.
    bool started = got != 0 && got <= n;
    if (started && got < n) {
        if (loop) {
            started = FillLooping(out, n, got);
        } else {
            FillSilence(out + got, n - got);
            m_endCountdown = 2;
        }
    }
    if (!started) {
        Close();
        return true;
    }
    if (const HRESULT result = m_secondary->Unlock(region, locked, nullptr, 0); Failed(result)) {
        if (result == DSERR_OUTOFMEMORY) m_failure = SoundFailure::kNoMemory;
        Close();
        return true;
    }
    const HRESULT result = m_secondary->Play(0, 0, loop || !m_static ? DSBPLAY_LOOPING : 0);
    if (FailedToStart(result)) {
        Close();
        return true;
    }
    m_state = loop ? 2 : 1;
    m_startTime = GetTickMilliseconds();  // also asks for the 1 ms timer once per process
    m_nextHalf = true;
    return false;
}

bool CSoundPlayer::FillLooping(uint8_t* region, uint32_t count, uint32_t got) {
    // The sound ended inside the region, or exactly where the last read
    // stopped (a read of nothing): start it again until the region is full.
    // Only a read of nothing straight after a rewind (a source with nothing
    // to give) or an error stops it short.
    for (bool rewound = false; got < count; rewound = true) {
        if (got == 0 && rewound) return false;
        region += got;
        count -= got;
        m_source->Rewind();
        got = m_source->Read(region, count);
        if (got > count) return false;
    }
    return true;
}

void CSoundPlayer::Update() {
    if (m_state == 0) return;
    uint32_t status = 0;
    if (m_static) {
        if (Failed(m_secondary->GetStatus(&status))) {
            Close();
        } else if (status & DSBSTATUS_PLAYING) {
            return;
        } else if (m_state == 2) {
            if (FailedToStart(m_secondary->Play(0, 0, DSBPLAY_LOOPING))) Close();
        } else {
            EndPlayback();
        }
        return;
    }

    uint32_t cursor = 0;
    if (Failed(m_secondary->GetCurrentPosition(&cursor, nullptr))) {
        Close();
        return;
    }
    if (cursor != m_lastPlayCursor) {
        if (Failed(m_secondary->GetStatus(&status))) {
            Close();
            return;
        }
        if (!(status & DSBSTATUS_PLAYING) && FailedToStart(m_secondary->Play(0, 0, DSBPLAY_LOOPING))) {
            Close();
            return;
        }
        m_lastPlayCursor = cursor;
    }
    // The half behind the cursor is refilled once the cursor is strictly inside the other one.
    if (m_nextHalf ? !(cursor < m_halfSize) : !(cursor > m_halfSize)) return;

    void* region = nullptr;
    uint32_t locked = 0;
    if (LockBuffer(m_nextHalf ? m_halfSize : 0, m_halfSize, &region, &locked)) {
        Close();
        return;
    }
    auto* out = static_cast<uint8_t*>(region);
    const uint32_t got = m_source->Read(out, m_halfSize);
    if (got == kSoundReadError) {
        // The source broke: close rather than leave a silent player "playing"
        // that a sound wait would wait on for ever.
        Close();
        return;
    }
    bool ended = false;
    if (got != kSoundReadNothing && got < m_halfSize) {
        if (m_state == 1) {
            FillSilence(out + got, m_halfSize - got);
            if (m_endCountdown == 0) {
                m_endCountdown = 2;
            } else {
                ended = --m_endCountdown == 0;
            }
        } else {
            (void)FillLooping(out, m_halfSize, got);  // stopped short, the rest of the half stays as it was
        }
    }
    if (Failed(m_secondary->Unlock(region, locked, nullptr, 0))) {
        Close();
        return;
    }
    m_nextHalf = !m_nextHalf;
    if (ended) EndPlayback();
}

void CSoundPlayer::EndPlayback() {
    Stop();
    // A copy: the callback may close, replace or release this player.
    const std::function<void()> callback = m_endCallback;
    if (callback) callback();
}

void CSoundPlayer::Stop() {
    if (!m_secondary || m_state == 0) return;
    m_state = 0;
    m_startTime = 0;
    if (Failed(m_secondary->Stop()) || Failed(m_secondary->SetCurrentPosition(0))) Close();
}

void CSoundPlayer::SetVolume(int32_t volume) {
    m_volume = volume;
    if (m_secondary && Failed(m_secondary->SetVolume(VolumeToDecibels(volume)))) Close();
}

void CSoundPlayer::SetPan(int32_t pan) {
    m_pan = pan;
    if (m_secondary && Failed(m_secondary->SetPan(PanToDecibels(pan)))) Close();
}

}  // namespace velmora
