// A source of PCM bytes: a sound file, or silence.
#pragma once
#include <cstdint>
#include <memory>

namespace velmora {

class CFile;

class ISound {
public:
    virtual ~ISound() = default;
    [[nodiscard]] virtual bool Open(std::shared_ptr<CFile> file) = 0;  // true on failure
    virtual void Preload() = 0;
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;  // bytes written, never more than count
    virtual void Rewind() = 0;
    virtual uint32_t GetSampleRate() const = 0;
    virtual uint16_t GetBitsPerSample() const = 0;
    virtual uint16_t GetChannels() const = 0;
    virtual uint32_t GetDataSize() const = 0;      // PCM bytes of this source's own part
    virtual uint32_t GetLoopDataSize() const = 0;  // the loop part's data size; 0 when there is none
};

}  // namespace velmora
