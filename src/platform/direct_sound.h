// DirectSound as the sound player uses it, over one SDL audio device and our
// own mixer: a device handle, a primary buffer whose format is only taken
// note of, and secondary buffers that are the mixer's voices.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/hresult.h"
#include "platform/window_types.h"

namespace velmora::platform {

class CSoundMixer;

struct WAVEFORMATEX {
    uint16_t wFormatTag = 0;       // 1 = PCM
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;           // bytes of format data that follow
};

struct DSBUFFERDESC {
    uint32_t dwSize = 40;          // the size of the record as the engine's callers give it
    uint32_t dwFlags = 0;          // DSBCAPS_*
    uint32_t dwBufferBytes = 0;    // 0 for the primary buffer
    uint32_t dwReserved = 0;
    const WAVEFORMATEX* lpwfxFormat = nullptr;  // null for the primary buffer
};

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint32_t DSSCL_PRIORITY = 2;
constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x00000001;
constexpr uint32_t DSBCAPS_LOCSOFTWARE = 0x00000008;
constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x00000020;
constexpr uint32_t DSBCAPS_CTRLPAN = 0x00000040;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x00000080;
constexpr uint32_t DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;
constexpr uint32_t DSBCAPS_GLOBALFOCUS = 0x00008000;
constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;
constexpr uint32_t DSBPLAY_LOOPING = 0x00000001;
constexpr uint32_t DSBSTATUS_PLAYING = 0x00000001;
constexpr uint32_t DSBSTATUS_LOOPING = 0x00000004;
constexpr int32_t DSBVOLUME_MIN = -10000;  // silent
constexpr int32_t DSBVOLUME_MAX = 0;
constexpr int32_t DSBPAN_LEFT = -10000;
constexpr int32_t DSBPAN_RIGHT = 10000;
// Rates and sizes a secondary buffer may have.
constexpr uint32_t DSBFREQUENCY_MIN = 100;
constexpr uint32_t DSBFREQUENCY_MAX = 200000;
constexpr uint32_t DSBSIZE_MIN = 4;
constexpr uint32_t DSBSIZE_MAX = 0x0FFFFFFF;

constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032);
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078);
constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096);

class IDirectSoundBuffer {
public:
    virtual ~IDirectSoundBuffer() = default;
    virtual HRESULT GetStatus(uint32_t* status) = 0;                         // DSBSTATUS_* bits
    virtual HRESULT GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor) = 0;  // either may be null
    virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;              // the primary buffer only
    virtual HRESULT SetVolume(int32_t volume) = 0;                          // -10000..0
    virtual HRESULT SetPan(int32_t pan) = 0;                                // -10000..10000
    virtual HRESULT SetCurrentPosition(uint32_t position) = 0;              // a byte offset below the size
    // Gives the bytes [offset, offset + bytes) to write, as two parts when
    // they wrap round the end; Unlock hands them back.
    virtual HRESULT Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                         uint32_t* bytes2, uint32_t flags) = 0;
    virtual HRESULT Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) = 0;
    virtual HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags) = 0;  // DSBPLAY_LOOPING
    virtual HRESULT Stop() = 0;                                             // keeps the cursor
    virtual HRESULT Restore() = 0;
};

class IDirectSound {
public:
    virtual ~IDirectSound() = default;
    virtual HRESULT SetCooperativeLevel(HWND window, uint32_t level) = 0;
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* description, std::shared_ptr<IDirectSoundBuffer>* buffer) = 0;
};

// A handle on the process's one sound device, opened on the first call: the
// default SDL audio driver, else SDL's dummy driver, so that sounds still
// run their course without a sound card. DSERR_NODRIVER when neither opens.
HRESULT DirectSoundCreate(std::shared_ptr<IDirectSound>* device);

// Closes the device at exit. Buffers still held go on working silently.
void CloseSoundDevice();

// The mixer of the open device (null before the first DirectSoundCreate).
// Holding the output stops the device from pulling the mix, so that a test or
// a tool can pull it itself with CSoundMixer::Mix.
std::shared_ptr<CSoundMixer> GetSoundMixer();
void HoldSoundOutput(bool hold);

}  // namespace velmora::platform
