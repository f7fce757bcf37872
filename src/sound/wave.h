// RIFF WAVE files holding plain PCM, read as they play.
#pragma once
#include <cstdint>
#include <memory>

#include "sound/sound.h"
#include "sound/wave_samples.h"

namespace velmora {

// The format tag of an extensible header, whose GUID names the real format.
constexpr uint16_t kWaveExtensible = 0xFFFE;
// The format tag that an extensible header's sub-format GUID stands for (1
// for PCM), or 0 for a GUID that is not of the standard form.
uint16_t WaveSubFormat(const uint8_t (&guid)[16]);

class CWave : public ISound {
public:
    // Walks the chunks to "fmt " and then "data"; true when the file is no
    // WAVE of PCM or float samples that are played (FindWaveSamples), in one
    // or two channels, with the plain header or the extensible one naming its
    // format, and consistent rate, block and byte-rate fields. Pairs an "_a"
    // file with its "_b" loop part.
    [[nodiscard]] bool Open(std::shared_ptr<CFile> file) override;
    void Preload() override {}
    // Past the end of the data it goes on in the loop part, within one call.
    // Samples of other sizes than 8 and 16 bits come as whole 16-bit samples.
    // The data ends on a whole frame, also where the file ends within one.
    uint32_t Read(void* buffer, uint32_t count) override;
    void Rewind() override;
    uint32_t GetSampleRate() const override { return m_sampleRate; }
    uint16_t GetBitsPerSample() const override { return m_bitsPerSample; }  // as played: 16 for samples converted
    uint16_t GetChannels() const override { return m_channels; }
    uint32_t GetDataSize() const override;  // as played
    uint32_t GetLoopDataSize() const override { return m_loop ? m_loop->GetDataSize() : 0; }

private:
    uint32_t ReadConverted(uint8_t* out, uint32_t count);  // whole 16-bit samples made of the file's

    std::shared_ptr<CFile> m_file;  // taken over once "data" is found
    bool m_open = false;
    uint32_t m_sampleRate = 0;
    uint16_t m_bitsPerSample = 0;
    uint16_t m_channels = 0;
    EWaveSamples m_samples = EWaveSamples::kAsIs;
    uint32_t m_dataSize = 0;   // bytes in the file of the data chunk's whole frames
    uint32_t m_dataStart = 0;  // file position of the first data byte
    uint32_t m_position = 0;   // data bytes of the file already read
    std::shared_ptr<ISound> m_loop;
    bool m_loopActive = false;
};

}  // namespace velmora
