// The software mixer behind the sound device: voices of PCM bytes, each with
// its own rate, play cursor, volume and pan, summed into 16-bit stereo.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace velmora::platform {

// One sound buffer's bytes and playing state. Every field is guarded by the
// mutex of the mixer the voice belongs to.
struct SMixerVoice {
    // 8-bit unsigned or 16-bit signed little-endian, channels interleaved:
    // the buffer's first bytes, up to the last sound written. The rest of its
    // frameCount frames is silence that takes no memory, so that a short
    // sound in a long streaming buffer costs only its own length.
    std::vector<uint8_t> data;
    uint16_t bitsPerSample = 16;
    uint16_t channels = 2;
    uint32_t blockAlign = 4;    // bytes per frame
    uint32_t frameCount = 0;    // whole frames in data
    uint64_t step = 0;          // source frames per output frame, 32.32 fixed point
    uint64_t position = 0;      // play position in source frames, 32.32 fixed point
    bool playing = false;
    bool looping = false;
    float gainLeft = 1.0f;      // from volume and pan
    float gainRight = 1.0f;
    int32_t volume = 0;         // hundredths of a decibel, -10000..0
    int32_t pan = 0;            // hundredths of a decibel, -10000 (left) .. 10000 (right)

    void SetRate(uint32_t sourceRate, uint32_t outputRate);
    void UpdateGains();                        // from volume and pan
    uint32_t GetCursor() const;                // play cursor in bytes
    void SetCursor(uint32_t byteOffset);       // to the frame holding that byte
    uint8_t GetSilence() const { return bitsPerSample == 8 ? 0x80 : 0; }
    // Copies count bytes of the buffer from offset into out (silence beyond data).
    void CopyOut(uint32_t offset, uint8_t* out, uint32_t count) const;
    // Writes count bytes at offset; data grows only as far as they hold sound,
    // and silence written over its end gives the memory back.
    void CopyIn(uint32_t offset, const uint8_t* bytes, uint32_t count);
};

// Gain of a level in hundredths of a decibel: 10^(level / 2000); -10000 and below are silent.
float LevelToGain(int32_t level);

class CSoundMixer {
public:
    explicit CSoundMixer(uint32_t outputRate);  // output is 16-bit signed stereo at this rate
    uint32_t GetOutputRate() const { return m_outputRate; }
    std::mutex& GetMutex() { return m_mutex; }

    void AddVoice(std::shared_ptr<SMixerVoice> voice);
    void RemoveVoice(const SMixerVoice* voice);
    // Sums every playing voice into frames of interleaved left and right
    // samples and moves their cursors on; a voice played once stops at its
    // end. Takes the mutex.
    void Mix(int16_t* output, uint32_t frames);

private:
    void MixChunk(int16_t* output, uint32_t frames);  // the mutex held, frames <= kChunkFrames

    static constexpr uint32_t kChunkFrames = 1024;
    const uint32_t m_outputRate;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<SMixerVoice>> m_voices;
    std::vector<float> m_accumulator;  // one chunk of stereo frames
};

}  // namespace velmora::platform
