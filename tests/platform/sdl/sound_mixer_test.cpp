// The mixer on its own: formats, resampling, gains, clamping and the end of a voice.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sdl/sound_mixer.h"

namespace velmora::platform {
namespace {

// blockAlign is the bytes per frame (16-bit stereo: 16/8*2 = 4), and frameCount is the number of
// whole frames in the data (8 bytes / 4 = 2 frames). The rate is set against the 44100 Hz output.
std::shared_ptr<SMixerVoice> Voice(std::vector<uint8_t> data, uint16_t bits, uint16_t channels, uint32_t rate) {
    auto voice = std::make_shared<SMixerVoice>();
    voice->data = std::move(data);
    voice->bitsPerSample = bits;
    voice->channels = channels;
    voice->blockAlign = bits / 8 * channels;
    voice->frameCount = static_cast<uint32_t>(voice->data.size()) / voice->blockAlign;
    voice->SetRate(rate, 44100);
    voice->playing = true;
    return voice;
}

// Each sample is written little-endian, low byte first: -200 (0xFF38) becomes 0x38 then 0xFF.
std::vector<uint8_t> Samples16(std::initializer_list<int16_t> samples) {
    std::vector<uint8_t> out;
    for (const int16_t s : samples) {
        out.push_back(static_cast<uint8_t>(s & 0xFF));
        out.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    return out;
}

// The stereo buffer is prefilled with 12345, so any sample the mixer failed to write would show.
// The frame count is in left/right pairs, so 4 frames give 8 samples.
std::vector<int16_t> Mix(CSoundMixer& mixer, uint32_t frames) {
    std::vector<int16_t> out(2 * frames, 12345);
    mixer.Mix(out.data(), frames);
    return out;
}

// The 8-bit cases expect unsigned samples recentred on 0x80 and scaled by 256: 0xFF gives
// (255-128)*256 = 32512, 0x81 gives 256, 0x00 gives -32768. A mono sample is written to both
// sides.
TEST(SoundMixerTest, FormatsComeOutAsStereo16Bit) {
    const struct {
        const char* name;
        std::vector<uint8_t> data;
        uint16_t bits, channels;
        std::vector<int16_t> expected;  // two frames, left and right
    } kCases[] = {
        {"16-bit stereo", Samples16({100, -200, 300, -400}), 16, 2, {100, -200, 300, -400}},
        {"16-bit mono", Samples16({-7, 32767}), 16, 1, {-7, -7, 32767, 32767}},
        {"8-bit stereo", {0x80, 0x00, 0xFF, 0x81}, 8, 2, {0, -32768, 32512, 256}},
        {"8-bit mono", {0x00, 0xC0}, 8, 1, {-32768, -32768, 16384, 16384}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CSoundMixer mixer(44100);
        auto voice = Voice(c.data, c.bits, c.channels, 44100);
        mixer.AddVoice(voice);
        const std::vector<int16_t> out = Mix(mixer, 4);
        EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 4), c.expected);
        // Two frames of data end the voice. The last two output frames are silence, playing is
        // cleared and the cursor is back at 0.
        EXPECT_EQ(std::vector<int16_t>(out.begin() + 4, out.end()), std::vector<int16_t>(4, 0));  // played once
        EXPECT_FALSE(voice->playing);
        EXPECT_EQ(voice->GetCursor(), 0u);
    }
}

TEST(SoundMixerTest, LoopingVoiceWrapsAndKeepsItsCursorInside) {
    CSoundMixer mixer(44100);
    auto voice = Voice(Samples16({1, 2, 3}), 16, 1, 44100);
    voice->looping = true;
    mixer.AddVoice(voice);
    // Three frames looped over seven output frames play 1,2,3,1,2,3,1, each doubled for left and
    // right. That is two full passes plus one frame, which leaves the cursor at 2 bytes.
    const std::vector<int16_t> out = Mix(mixer, 7);
    EXPECT_EQ(out, (std::vector<int16_t>{1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3, 1, 1}));
    EXPECT_EQ(voice->GetCursor(), 2u);  // one frame of 2 bytes in
    (void)Mix(mixer, 2);
    EXPECT_EQ(voice->GetCursor(), 0u);  // exactly at the end: back at the start
    EXPECT_TRUE(voice->playing);
}

// At 22050 Hz each source frame spans two output frames, so the midpoints are interpolated: 0,
// 500, 1000, 1500, 2000. The last frame is held for one more output frame, then the voice ends and
// silence follows.
TEST(SoundMixerTest, OtherRatesAreInterpolated) {
    CSoundMixer mixer(44100);
    auto half = Voice(Samples16({0, 1000, 2000}), 16, 1, 22050);
    mixer.AddVoice(half);
    std::vector<int16_t> out = Mix(mixer, 7);
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 500, 500, 1000, 1000, 1500, 1500, 2000, 2000, 2000, 2000, 0, 0}));

    // 48000 Hz: 48000 source frames give 44100 output frames (and one for the rounding of the step).
    CSoundMixer other(44100);
    // This is 48000 frames of 16-bit mono with every byte 1. After 44099 output frames the voice
    // still plays; three more carry it past its end.
    auto fast = Voice(std::vector<uint8_t>(48000 * 2, 1), 16, 1, 48000);
    other.AddVoice(fast);
    (void)Mix(other, 44099);
    EXPECT_TRUE(fast->playing);
    (void)Mix(other, 3);
    EXPECT_FALSE(fast->playing);
}

// The expected values follow 10^(level/2000) on a level in hundredths of a decibel: 0 gives 1,
// -2000 gives 0.1, -602 gives about 0.5, and -10000 or lower gives 0.
TEST(SoundMixerTest, GainsAndClamping) {
    EXPECT_EQ(LevelToGain(0), 1.0f);
    EXPECT_EQ(LevelToGain(-10000), 0.0f);
    EXPECT_EQ(LevelToGain(-20000), 0.0f);
    EXPECT_NEAR(LevelToGain(-2000), 0.1f, 1e-6);
    EXPECT_NEAR(LevelToGain(-602), 0.5f, 1e-3);

    CSoundMixer mixer(44100);
    auto loud = Voice(Samples16({30000, -30000}), 16, 2, 44100);
    auto louder = Voice(Samples16({30000, -30000}), 16, 2, 44100);
    auto panned = Voice(Samples16({-20000, -20000}), 16, 2, 44100);
    // A pan of 2000 puts the left side at 0.1 and the volume of -602 halves both sides, so left is
    // 0.05 and right is 0.5. The gains are read back right after UpdateGains, which computes them
    // from pan and volume.
    panned->pan = 2000;  // the left side at a tenth
    panned->volume = -602;
    panned->UpdateGains();
    EXPECT_NEAR(panned->gainLeft, 0.05f, 1e-4);
    EXPECT_NEAR(panned->gainRight, 0.5f, 1e-4);
    mixer.AddVoice(loud);
    mixer.AddVoice(louder);
    // Two voices at ±30000 sum to ±60000, which is beyond int16, so the mix clamps to 32767 and
    // -32768.
    const std::vector<int16_t> clamped = Mix(mixer, 1);
    EXPECT_EQ(clamped[0], 32767);
    EXPECT_EQ(clamped[1], -32768);
    mixer.RemoveVoice(loud.get());
    mixer.RemoveVoice(louder.get());
    mixer.AddVoice(panned);
    // Left is -20000*0.05 = -1000 and right is -20000*0.5 = -10000; the tolerance of 2 allows for
    // rounding.
    const std::vector<int16_t> out = Mix(mixer, 1);
    EXPECT_NEAR(out[0], -1000, 2);
    EXPECT_NEAR(out[1], -10000, 2);
}

// The voice holds 5000 frames counting 0..4999. Every right sample must equal its frame index, so
// a skipped or repeated frame anywhere in the long mix would show.
TEST(SoundMixerTest, LongMixesGoInChunks) {
    CSoundMixer mixer(44100);
    std::vector<uint8_t> data;
    for (int i = 0; i < 5000; ++i) {
        const std::vector<uint8_t> s = Samples16({static_cast<int16_t>(i)});
        data.insert(data.end(), s.begin(), s.end());
    }
    mixer.AddVoice(Voice(data, 16, 1, 44100));
    const std::vector<int16_t> out = Mix(mixer, 5000);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(out[2 * i + 1], i);
}

// CopyIn keeps only the bytes up to the last non-silent sample, so data holds 3 frames although
// 44100 frames were written. Silence past the end stores nothing, CopyOut fills bytes past data
// with the silence byte, and the mixer plays them as zero.
TEST(SoundMixerTest, SilenceAfterTheLastSoundTakesNoMemoryAndPlaysAsWritten) {
    // A buffer of 88200 frames (two seconds) of which the sound fills the first three.
    for (const uint16_t bits : {uint16_t{8}, uint16_t{16}}) {
        SCOPED_TRACE(bits);
        CSoundMixer mixer(44100);
        auto voice = Voice({}, bits, 1, 44100);
        voice->frameCount = 88200;
        const uint8_t quiet = voice->GetSilence();
        std::vector<uint8_t> half(44100 * voice->blockAlign, quiet);  // what a player writes: sound, then silence
        const std::vector<uint8_t> sound = bits == 8 ? std::vector<uint8_t>{0x81, 0x82, 0x83} : Samples16({1, 2, 3});
        std::copy(sound.begin(), sound.end(), half.begin());
        voice->CopyIn(0, half.data(), static_cast<uint32_t>(half.size()));
        EXPECT_EQ(voice->data.size(), sound.size());
        voice->CopyIn(static_cast<uint32_t>(half.size()), half.data() + sound.size(), 100);  // silence further on
        EXPECT_EQ(voice->data.size(), sound.size());
        std::vector<uint8_t> back(sound.size() + 2 * voice->blockAlign);
        voice->CopyOut(0, back.data(), static_cast<uint32_t>(back.size()));
        EXPECT_TRUE(std::equal(sound.begin(), sound.end(), back.begin()));
        EXPECT_EQ(back.back(), quiet);
        mixer.AddVoice(voice);
        const std::vector<int16_t> out = Mix(mixer, 5);
        // The 8-bit samples 0x81..0x83 sit 1..3 steps above the midpoint, so they come out 256
        // times the 16-bit values 1..3.
        const int16_t scale = bits == 8 ? 256 : 1;
        EXPECT_EQ(out, (std::vector<int16_t>{scale, scale, static_cast<int16_t>(2 * scale), static_cast<int16_t>(2 * scale),
                                             static_cast<int16_t>(3 * scale), static_cast<int16_t>(3 * scale), 0, 0, 0, 0}));
        // Silence written over the sound gives its memory back.
        voice->CopyIn(0, half.data() + sound.size(), static_cast<uint32_t>(sound.size()));
        EXPECT_TRUE(voice->data.empty());
    }
}

}  // namespace
}  // namespace velmora::platform
