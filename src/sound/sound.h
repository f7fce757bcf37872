// A source of PCM bytes: a sound file, or silence.
#pragma once
#include <cstdint>
#include <memory>

namespace velmora {

class CFile;

// Read results that are no byte counts.
constexpr uint32_t kSoundReadError = 0xFFFFFFFF;    // the source cannot be read (-1)
constexpr uint32_t kSoundReadNothing = 0xFFFFFFFE;  // nothing written this time; the buffer keeps its bytes (-2)

// Why no channel was made for a sound.
enum class SoundFailure {
    kNone,
    kUnreadable,    // the file is missing, no loader reads it, or the device takes none of its format
    kNoDevice,      // no sound device opens
    kNoMemory,      // the memory of its buffer could not be had
    kTooLarge,      // its buffer would be larger than a device buffer may be
    kChannelsFull,  // every channel of the manager is taken
};

// Sources are made, read and rewound on the main thread only.
class ISound {
public:
    virtual ~ISound() = default;
    [[nodiscard]] virtual bool Open(std::shared_ptr<CFile> file) = 0;  // true on failure
    virtual void Preload() = 0;                                         // reads a compressed file into memory
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;  // bytes written, never more than count; or kSoundReadError
    virtual void Rewind() = 0;                                 // the loop part only, once reading has reached it
    virtual uint32_t GetSampleRate() const = 0;
    virtual uint16_t GetBitsPerSample() const = 0;
    virtual uint16_t GetChannels() const = 0;
    virtual uint32_t GetDataSize() const = 0;      // PCM bytes of this source's own part
    virtual uint32_t GetLoopDataSize() const = 0;  // the loop part's data size; 0 when there is none
};

}  // namespace velmora
