// Making 16-bit samples of a WAVE file's 24- and 32-bit integers and of its floats.
#include "sound/wave_samples.h"

#include <cmath>
#include <cstring>

#include "resources/little_endian.h"

namespace velmora {

namespace {

int16_t FromFloat(double value) {
    // Half a step rounds away from zero; beyond full scale clips; NaN is silence.
    if (!(value == value)) return 0;
    const double scaled = std::round(value * 32768.0);
    if (scaled >= 32767.0) return 32767;
    if (scaled <= -32768.0) return -32768;
    return static_cast<int16_t>(scaled);
}

int16_t ToSample(EWaveSamples form, const uint8_t* in) {
    switch (form) {
    case EWaveSamples::kInteger24:
        return static_cast<int16_t>(in[1] | in[2] << 8);  // the low byte goes; the top byte holds the sign
    case EWaveSamples::kInteger32:
        return static_cast<int16_t>(in[2] | in[3] << 8);
    case EWaveSamples::kFloat32: {
        const uint32_t bits = LoadUInt32(in);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return FromFloat(value);
    }
    default: {
        const uint64_t bits = LoadUInt32(in) | uint64_t{LoadUInt32(in + 4)} << 32;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return FromFloat(value);
    }
    }
}

}  // namespace

bool FindWaveSamples(uint16_t formatTag, uint16_t bitsPerSample, EWaveSamples& form) {
    if (formatTag == kWaveFormatPcm) {
        switch (bitsPerSample) {
        case 8:
        case 16: form = EWaveSamples::kAsIs; return true;
        case 24: form = EWaveSamples::kInteger24; return true;
        case 32: form = EWaveSamples::kInteger32; return true;
        default: return false;
        }
    }
    if (formatTag == kWaveFormatFloat && (bitsPerSample == 32 || bitsPerSample == 64)) {
        form = bitsPerSample == 32 ? EWaveSamples::kFloat32 : EWaveSamples::kFloat64;
        return true;
    }
    return false;
}

uint32_t WaveSampleBytes(EWaveSamples form) {
    switch (form) {
    case EWaveSamples::kAsIs: return 0;
    case EWaveSamples::kInteger24: return 3;
    case EWaveSamples::kFloat64: return 8;
    default: return 4;
    }
}

void ConvertWaveSamples(EWaveSamples form, const uint8_t* in, size_t count, uint8_t* out) {
    const uint32_t size = WaveSampleBytes(form);
    for (size_t i = 0; i < count; ++i, in += size) {
        const auto sample = static_cast<uint16_t>(ToSample(form, in));
        *out++ = static_cast<uint8_t>(sample & 0xFF);
        *out++ = static_cast<uint8_t>(sample >> 8);
    }
}

}  // namespace velmora
