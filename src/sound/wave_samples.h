// The sample forms of WAVE files, and the 16-bit samples played from those
// of other sizes: the mixer takes 8- and 16-bit samples, tools write 24- and
// 32-bit integers and 32- and 64-bit floats too.
#pragma once
#include <cstddef>
#include <cstdint>

namespace velmora {

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatFloat = 3;

enum class EWaveSamples : uint8_t {
    kAsIs,       // 8-bit unsigned or 16-bit signed integers: played as they are
    kInteger24,  // signed integers: their top 16 bits are played
    kInteger32,
    kFloat32,    // IEEE floats, full scale +-1: rounded to the nearest 16-bit value, clipped
    kFloat64,
};

// The form of samples of that format tag (after an extensible header's
// sub-format) and size; false for samples that are not played.
[[nodiscard]] bool FindWaveSamples(uint16_t formatTag, uint16_t bitsPerSample, EWaveSamples& form);

// Bytes of one sample of a form that is converted; 0 for kAsIs.
uint32_t WaveSampleBytes(EWaveSamples form);

// Writes count samples of in, of a form that is converted, as 16-bit
// little-endian samples to out.
void ConvertWaveSamples(EWaveSamples form, const uint8_t* in, size_t count, uint8_t* out);

}  // namespace velmora
