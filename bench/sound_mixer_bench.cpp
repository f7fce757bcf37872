// The sound mixer making 60 s of output from 16 voices of mixed formats,
// rates, volumes and pans into memory. Goal: under 5 ms of processor time
// per second of sound (0.5 % of one core).
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

#include "platform/sdl/sound_mixer.h"

namespace {

using velmora::platform::CSoundMixer;
using velmora::platform::SMixerVoice;

constexpr uint32_t kOutputRate = 44100;
constexpr uint32_t kSeconds = 60;
constexpr uint32_t kFramesPerCall = 1024;  // what the device asks for at a time

void AddVoices(CSoundMixer& mixer) {
    const uint32_t kRates[] = {22050, 44100, 48000};
    for (uint32_t i = 0; i < 16; ++i) {
        auto voice = std::make_shared<SMixerVoice>();
        voice->bitsPerSample = i % 2 == 0 ? 16 : 8;
        voice->channels = (i / 2) % 2 == 0 ? 2 : 1;
        voice->blockAlign = voice->bitsPerSample / 8 * voice->channels;
        const uint32_t rate = kRates[i % 3];
        voice->data.resize(static_cast<size_t>(rate) * 2 * voice->blockAlign);  // two seconds, looped
        for (size_t b = 0; b < voice->data.size(); ++b) voice->data[b] = static_cast<uint8_t>(b * 31 + i);
        voice->frameCount = static_cast<uint32_t>(voice->data.size() / voice->blockAlign);
        voice->SetRate(rate, kOutputRate);
        voice->volume = -static_cast<int32_t>(i) * 300;
        voice->pan = static_cast<int32_t>(i % 5) * 1000 - 2000;
        voice->UpdateGains();
        voice->looping = true;
        voice->playing = true;
        mixer.AddVoice(voice);
    }
}

void BM_MixSixtySecondsOfSixteenVoices(benchmark::State& state) {
    CSoundMixer mixer(kOutputRate);
    AddVoices(mixer);
    std::vector<int16_t> output(2 * kFramesPerCall);
    double processorSeconds = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        for (uint32_t done = 0; done < kOutputRate * kSeconds; done += kFramesPerCall) {
            mixer.Mix(output.data(), kFramesPerCall);
            benchmark::DoNotOptimize(output.data());
        }
        processorSeconds += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    }
    state.counters["cpu_ms_per_audio_s"] = processorSeconds * 1000.0 / (static_cast<double>(state.iterations()) * kSeconds);
}
BENCHMARK(BM_MixSixtySecondsOfSixteenVoices)->Unit(benchmark::kMillisecond);

}  // namespace
