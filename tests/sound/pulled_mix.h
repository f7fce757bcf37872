// Tests that pull the mixer's output themselves, as the sound device's thread
// would: the device is opened and its output held for the test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/direct_sound.h"
#include "platform/sdl/sound_mixer.h"

namespace velmora {

constexpr uint32_t kFramesPerUpdate = 441;  // 10 ms of output between two frames of the engine

class PulledMixTest : public testing::Test {
protected:
    void SetUp() override {
        std::shared_ptr<platform::IDirectSound> device;
        ASSERT_EQ(platform::DirectSoundCreate(&device), platform::DS_OK);
        platform::HoldSoundOutput(true);
        m_mixer = platform::GetSoundMixer();
        ASSERT_TRUE(m_mixer);
    }
    void TearDown() override { platform::HoldSoundOutput(false); }

    std::shared_ptr<platform::CSoundMixer> m_mixer;
};

}  // namespace velmora
