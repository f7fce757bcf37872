// RIFF WAVE files holding plain PCM, read as they play.
#pragma once
#include <cstdint>
#include <memory>

#include "sound/sound.h"

namespace velmora {

// The format tag of an extensible header, whose GUID names the real format.
constexpr uint16_t kWaveExtensible = 0xFFFE;
// The format tag that an extensible header's sub-format GUID stands for (1
// for PCM), or 0 for a GUID that is not of the standard form.
uint16_t WaveSubFormat(const uint8_t (&guid)[16]);

class CWave : public ISound {
public:
    // Walks the chunks to "fmt " and then "data"; true when the file is no
    // PCM WAVE (plain, or extensible naming PCM) of consistent rate, block and
    // byte-rate fields. Pairs an
    // "_a" file with its "_b" loop part.
    [[nodiscard]] bool Open(std::shared_ptr<CFile> file) override;
    void Preload() override {}
    // Past the end of the data it goes on in the loop part, within one call.
    uint32_t Read(void* buffer, uint32_t count) override;
    void Rewind() override;
    uint32_t GetSampleRate() const override { return m_sampleRate; }
    uint16_t GetBitsPerSample() const override { return m_bitsPerSample; }
    uint16_t GetChannels() const override { return m_channels; }
    uint32_t GetDataSize() const override { return m_dataSize; }
    uint32_t GetLoopDataSize() const override { return m_loop ? m_loop->GetDataSize() : 0; }

private:
    std::shared_ptr<CFile> m_file;  // taken over once "data" is found
    bool m_open = false;
    uint32_t m_sampleRate = 0;
    uint16_t m_bitsPerSample = 0;
    uint16_t m_channels = 0;
    uint32_t m_dataSize = 0;
    uint32_t m_dataStart = 0;  // file position of the first data byte
    uint32_t m_position = 0;   // data bytes already delivered
    std::shared_ptr<ISound> m_loop;
    bool m_loopActive = false;
};

}  // namespace velmora
