// Sound files and sources made by the tests: a WAVE writer with room for odd
// chunk layouts, an Ogg Vorbis encoder, files that record or refuse their
// opens, and a source over bytes in memory.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "resources/file.h"
#include "resources/file_factory.h"
#include "sound/sound.h"

namespace velmora {

struct SWaveChunk {
    std::string id;    // 4 characters
    std::string body;  // any size; no pad byte is written after an odd one
};

struct SWaveSpec {
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    int32_t byteRateDelta = 0;       // added to the consistent byte rate
    std::string fmtExtra;            // bytes after the 16 of a PCM "fmt " body
    std::vector<SWaveChunk> before;  // chunks before "fmt "
    std::vector<SWaveChunk> between; // chunks between "fmt " and "data"
    std::string data;
};

std::string MakeWave(const SWaveSpec& spec);
// Quality 0.3 VBR; the stream ends exactly after the samples given
// (interleaved). Links of a chained file need serial numbers of their own.
std::string EncodeVorbis(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples, int serial = 1234);
// Interleaved 16-bit samples that differ from frame to frame: frame i, channel c is start + i * 7 + c * 1000.
std::vector<int16_t> Ramp(uint32_t frames, uint16_t channels, int16_t start);
// Interleaved 16-bit noise within +-8000, the same for the same seed: no
// stretch of it recurs, so a sound's start is found only where it is.
std::vector<int16_t> Noise(uint32_t frames, uint16_t channels, uint32_t seed);
std::string ToBytes(const std::vector<int16_t>& samples);  // little-endian
std::vector<int16_t> FromBytes(const std::string& bytes);  // little-endian 16-bit samples
// The parts that sound loads left out since the last call (TakeSoundPartRefusals),
// each as "FILE link N: FORMAT, not PLAYED;".
std::string TakeRefusals();
// A plain file opened on path (a test failure when it does not open).
std::shared_ptr<CFile> OpenFile(const std::string& path);
// Reads a source to its end in pieces of chunk bytes (at most limit bytes).
std::string ReadToEnd(ISound& sound, uint32_t chunk = 4096, size_t limit = 64 << 20);

// Plain files whose opens are recorded by name, in order, in the factory.
class CRecordingFileFactory : public CFileFactory {
public:
    std::shared_ptr<CFile> Create() override;
    std::vector<std::string> opens;
};

// A file over bytes in memory that can be made to read nothing from a given moment.
class CMemoryFile : public CFile {
public:
    CMemoryFile(std::string bytes, std::string name = "memory");
    std::unique_ptr<CFile> Clone(bool copyState) const override;
    bool Open(const std::string& name) override;  // always fails: the bytes have no name
    uint64_t Read(void* buffer, uint64_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override { return m_position; }
    int32_t GetSize() override { return static_cast<int32_t>(m_bytes.size()); }
    void Break() { m_broken = true; }  // every later read gives nothing

private:
    std::string m_bytes;
    int32_t m_position = 0;
    bool m_broken = false;
};

// A source over PCM bytes that counts its reads and rewinds; a read may be
// made to return a given result instead.
class CBytesSound : public ISound {
public:
    CBytesSound(std::string pcm, uint32_t rate, uint16_t bits, uint16_t channels)
        : m_pcm(std::move(pcm)), m_rate(rate), m_bits(bits), m_channels(channels) {}
    bool Open(std::shared_ptr<CFile>) override { return true; }
    void Preload() override {}
    uint32_t Read(void* buffer, uint32_t count) override;
    void Rewind() override { m_position = 0; ++rewinds; }
    uint32_t GetSampleRate() const override { return m_rate; }
    uint16_t GetBitsPerSample() const override { return m_bits; }
    uint16_t GetChannels() const override { return m_channels; }
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(m_pcm.size()); }
    uint32_t GetLoopDataSize() const override { return 0; }

    int reads = 0;
    int rewinds = 0;
    int overrideRead = -1;              // the read (counted from 1) whose result is replaced
    uint32_t overrideResult = 0;

private:
    std::string m_pcm;
    uint32_t m_rate;
    uint16_t m_bits;
    uint16_t m_channels;
    size_t m_position = 0;
};

}  // namespace velmora
