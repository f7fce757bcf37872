// The mixer's lock: buffers written, started, stopped, made and released on
// one thread while the device's thread and another thread pull the mix.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/direct_sound.h"
#include "platform/sdl/sound_mixer.h"

namespace velmora::platform {
namespace {

WAVEFORMATEX Stereo16() {
    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 4 * 44100;
    return format;
}

TEST(DirectSoundThreadedTest, AnUnlockIsSeenWholeOrNotAtAll) {
    std::shared_ptr<IDirectSound> device;
    ASSERT_EQ(DirectSoundCreate(&device), DS_OK);  // the device's own thread keeps pulling too
    const std::shared_ptr<CSoundMixer> mixer = GetSoundMixer();
    const WAVEFORMATEX format = Stereo16();
    DSBUFFERDESC description;
    description.dwBufferBytes = 4 * 512;
    description.lpwfxFormat = &format;
    std::shared_ptr<IDirectSoundBuffer> buffer;
    ASSERT_EQ(device->CreateSoundBuffer(&description, &buffer), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread puller([&] {
        std::vector<int16_t> out(2 * 256);
        while (!done) {
            mixer->Mix(out.data(), 256);  // one chunk, mixed under the lock in one go
            for (const int16_t s : out) {
                if (s != out[0]) ++torn;
            }
        }
    });

    for (int16_t round = 1; round <= 300; ++round) {
        void* part1 = nullptr;
        void* part2 = nullptr;
        uint32_t bytes1 = 0, bytes2 = 0;
        ASSERT_EQ(buffer->Lock(0, description.dwBufferBytes, &part1, &bytes1, &part2, &bytes2, 0), DS_OK);
        auto* samples = static_cast<int16_t*>(part1);
        for (uint32_t i = 0; i < bytes1 / 2; ++i) samples[i] = round;
        ASSERT_EQ(buffer->Unlock(part1, bytes1, part2, bytes2), DS_OK);

        // A silent voice that comes and goes beside it.
        std::shared_ptr<IDirectSoundBuffer> other;
        ASSERT_EQ(device->CreateSoundBuffer(&description, &other), DS_OK);
        ASSERT_EQ(other->SetVolume(DSBVOLUME_MIN), DS_OK);
        ASSERT_EQ(other->SetPan(round % 2 == 0 ? 3000 : -3000), DS_OK);
        ASSERT_EQ(other->Play(0, 0, round % 3 == 0 ? DSBPLAY_LOOPING : 0), DS_OK);
        uint32_t status = 0, cursor = 0;
        ASSERT_EQ(other->GetStatus(&status), DS_OK);
        ASSERT_EQ(other->GetCurrentPosition(&cursor, nullptr), DS_OK);
        ASSERT_EQ(other->Stop(), DS_OK);
        if (round % 50 == 0) std::this_thread::yield();
    }
    done = true;
    puller.join();
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace velmora::platform
