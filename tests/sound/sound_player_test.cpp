// CSoundPlayer against the mixer's output, pulled by the test: buffer sizes,
// half refills, the end of a one-shot, loops, levels and failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "pulled_mix.h"
#include "sound/sound_loader.h"
#include "sound/sound_player.h"
#include "sound/wave.h"
#include "sound_files.h"
#include "temp_folder.h"

namespace velmora {
namespace {

class SoundPlayerTest : public PulledMixTest {
protected:
    void SetUp() override {
        PulledMixTest::SetUp();
        m_player.SetEndCallback([this] { ++m_ends; });
    }

    std::vector<int16_t> Pull(uint32_t frames) {
        std::vector<int16_t> out(frames * 2);
        m_mixer->Mix(out.data(), frames);
        return out;
    }
    // Runs engine frames (Update, then 10 ms of output) until the player has
    // ended or frames of output are made; returns the output.
    std::vector<int16_t> Run(uint32_t frames) {
        std::vector<int16_t> out;
        while (out.size() < frames * 2 && m_ends == 0) {
            m_player.Update();
            const std::vector<int16_t> step = Pull(kFramesPerUpdate);
            out.insert(out.end(), step.begin(), step.end());
        }
        return out;
    }
    static std::shared_ptr<CBytesSound> Stereo(uint32_t frames, int16_t start = 100) {
        return std::make_shared<CBytesSound>(ToBytes(Ramp(frames, 2, start)), 44100, 16, 2);
    }

    CSoundPlayer m_player{nullptr};
    int m_ends = 0;
};

TEST_F(SoundPlayerTest, BufferLengths) {
    const struct {
        int32_t bufferMs;
        uint32_t rate;
        uint16_t channels;
        uint32_t half;
        bool isStatic;
    } kCases[] = {
        {0, 44100, 2, 352800, false},      // 2 s halves
        {-5, 44100, 2, 352800, false},
        {100, 44100, 2, 17640, false},
        {-1, 44100, 2, 352800, true},      // one buffer of the whole sound
        {25000, 44100, 2, 4410000, false}, // past what 32 bits hold in bytes per second x ms
        {100, 22050, 1, 4410, false},
        {17, 44100, 1, 1498, false},       // 1499.4 bytes: whole frames only
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bufferMs);
        ASSERT_FALSE(m_player.Open(std::make_shared<CBytesSound>(std::string(1000, '\1'), c.rate, 16, c.channels),
                                   c.bufferMs));
        EXPECT_EQ(m_player.GetHalfSize(), c.half);
        EXPECT_EQ(m_player.IsStatic(), c.isStatic);
        EXPECT_EQ(m_player.GetState(), 0);
    }
    // The silence player started with the first Open and loops for good.
    ASSERT_TRUE(GetSilencePlayer());
    EXPECT_EQ(GetSilencePlayer()->GetState(), 2);
    EXPECT_EQ(GetSilencePlayer()->GetHalfSize(), 176u);
}

// Also a sound that ends exactly where a half ends: the refill after it
// reads nothing, and that is its end too.
TEST_F(SoundPlayerTest, OneShotAtTheDeviceRateComesOutSampleExactThenSilence) {
    for (const uint32_t frames : {10000u, 4410u, 8820u}) {  // halves of 4410 frames
        SCOPED_TRACE(frames);
        m_ends = 0;
        const auto source = Stereo(frames);
        const std::vector<int16_t> expected = FromBytes(ToBytes(Ramp(frames, 2, 100)));
        ASSERT_FALSE(m_player.Open(source, 100));
        m_player.SetVolume(1000);
        m_player.SetPan(0);
        ASSERT_FALSE(m_player.Play(false));
        EXPECT_EQ(m_player.GetState(), 1);
        const std::vector<int16_t> out = Run(100000);
        EXPECT_EQ(m_ends, 1);
        EXPECT_EQ(m_player.GetState(), 0);
        EXPECT_EQ(m_player.GetStartTime(), 0u);
        ASSERT_GT(out.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
        EXPECT_TRUE(std::all_of(out.begin() + expected.size(), out.end(), [](int16_t s) { return s == 0; }));
        // It ended once the half holding its tail had played: within three halves of output.
        EXPECT_LE(out.size() / 2, frames + 3 * 4410u);
        const std::vector<int16_t> after = Pull(10000);
        EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int16_t s) { return s == 0; }));
        m_player.Update();
        EXPECT_EQ(m_ends, 1);
    }
}

TEST_F(SoundPlayerTest, NothingIsRefilledWithTheCursorOnTheBoundary) {
    const auto source = Stereo(100000);
    ASSERT_FALSE(m_player.Open(source, 100));  // halves of 4410 frames
    ASSERT_FALSE(m_player.Play(false));
    EXPECT_EQ(source->reads, 1);
    (void)Pull(4410);                          // the second half is due, but the cursor is not inside the first
    m_player.Update();
    EXPECT_EQ(source->reads, 1);
    (void)Pull(4410);                          // wrapped to 0: inside the first half
    m_player.Update();
    EXPECT_EQ(source->reads, 2);
}

TEST_F(SoundPlayerTest, ShortOneShotCountsDown) {
    const auto source = Stereo(1000);
    ASSERT_FALSE(m_player.Open(source, 100));  // halves of 4410 frames
    ASSERT_FALSE(m_player.Play(false));        // the sound and silence: countdown 2
    EXPECT_EQ(source->reads, 1);
    m_player.Update();                         // the second half: silence, 2 -> 1
    EXPECT_EQ(source->reads, 2);
    (void)Pull(4410);                          // exactly on the boundary: no refill
    m_player.Update();
    EXPECT_EQ(source->reads, 2);
    EXPECT_EQ(m_player.GetState(), 1);
    (void)Pull(1);                             // past it: the played first half is due, 1 -> 0
    m_player.Update();
    EXPECT_EQ(source->reads, 3);
    EXPECT_EQ(m_ends, 1);
    EXPECT_EQ(m_player.GetState(), 0);
}

TEST_F(SoundPlayerTest, ShortLoopRepeatsWithinEveryHalf) {
    const auto source = Stereo(1000, 5);
    const std::vector<int16_t> once = FromBytes(ToBytes(Ramp(1000, 2, 5)));
    ASSERT_FALSE(m_player.Open(source, 100));
    ASSERT_FALSE(m_player.Play(true));
    EXPECT_EQ(m_player.GetState(), 2);
    EXPECT_EQ(source->rewinds, 5);  // Play's own and four more to fill 4.41 copies
    const std::vector<int16_t> out = Run(30000);
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out[i], once[i % once.size()]) << i;
    }
    EXPECT_EQ(m_ends, 0);
    EXPECT_EQ(m_player.GetState(), 2);
    m_player.Stop();
    EXPECT_EQ(m_player.GetState(), 0);
    EXPECT_EQ(m_ends, 0);  // Stop calls no end callback
}

TEST_F(SoundPlayerTest, EightBitSilenceIsTheMidpoint) {
    ASSERT_FALSE(m_player.Open(std::make_shared<CBytesSound>(std::string(300, '\xC0'), 44100, 8, 1), 50));
    ASSERT_FALSE(m_player.Play(false));
    const std::vector<int16_t> out = Run(50000);
    EXPECT_EQ(m_ends, 1);
    EXPECT_EQ(out[0], 64 * 256);
    EXPECT_EQ(out[2 * 299 + 1], 64 * 256);
    EXPECT_TRUE(std::all_of(out.begin() + 600, out.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(SoundPlayerTest, LevelConversions) {
    const struct {
        int32_t value, volume, pan;
    } kCases[] = {{-5, -10000, -4},      {0, -10000, 0},         {1, -6000, 1},          {100, -2000, 92},
                  {500, -602, 602},      {999, -1, 6000},        {1000, 0, 10000},       {2000, 0, 10000},
                  {-500, -10000, -602},  {-999, -10000, -6000},  {-1000, -10000, -10000}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CSoundPlayer::VolumeToDecibels(c.value), c.volume);
        EXPECT_EQ(CSoundPlayer::PanToDecibels(c.value), c.pan);
    }
}

TEST_F(SoundPlayerTest, VolumeAndPanAreHeard) {
    const struct {
        int32_t volume, pan;
        int left, right;
    } kCases[] = {
        {1000, 0, 10000, 10000}, {500, 0, 5000, 5000},   // -6.02 dB
        {1000, 500, 5000, 10000}, {1000, -500, 10000, 5000}, {0, 0, 0, 0}, {1000, 1000, 0, 10000},
        {100, 0, 1000, 1000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.volume << " " << c.pan);
        ASSERT_FALSE(m_player.Open(std::make_shared<CBytesSound>(ToBytes(std::vector<int16_t>(2000, 10000)), 44100,
                                                                 16, 2), 100));
        m_player.SetVolume(c.volume);
        m_player.SetPan(c.pan);
        EXPECT_EQ(m_player.GetVolume(), c.volume);
        EXPECT_EQ(m_player.GetPan(), c.pan);
        ASSERT_FALSE(m_player.Play(true));
        const std::vector<int16_t> out = Pull(100);
        EXPECT_NEAR(out[50], c.left, 1);
        EXPECT_NEAR(out[51], c.right, 1);
    }
}

TEST_F(SoundPlayerTest, PlayStopAndClose) {
    EXPECT_TRUE(m_player.Play(false));  // nothing open
    const auto source = Stereo(100000);
    ASSERT_FALSE(m_player.Open(source, 100));
    m_player.SetVolume(300);
    m_player.SetPan(-200);
    ASSERT_FALSE(m_player.Play(false));
    const uint32_t started = m_player.GetStartTime();
    EXPECT_NE(started, 0u);
    EXPECT_FALSE(m_player.Play(true));  // already playing: nothing changes
    EXPECT_EQ(m_player.GetState(), 1);
    EXPECT_EQ(source->rewinds, 1);
    m_player.Stop();
    EXPECT_EQ(m_player.GetStartTime(), 0u);
    ASSERT_FALSE(m_player.Play(true));  // starts again from the beginning
    EXPECT_EQ(source->rewinds, 2);
    m_player.Close();
    EXPECT_EQ(m_player.GetState(), 0);
    EXPECT_EQ(m_player.GetHalfSize(), 0u);
    EXPECT_EQ(m_player.GetVolume(), 300);  // kept by Close
    EXPECT_EQ(m_player.GetPan(), -200);
    EXPECT_TRUE(m_player.GetEndCallback());
    EXPECT_TRUE(m_player.Play(false));
    m_player.Update();
    m_player.Stop();
    EXPECT_EQ(m_ends, 0);
}

TEST_F(SoundPlayerTest, FailuresCloseThePlayerWithoutEnding) {
    // Formats the device refuses.
    EXPECT_TRUE(m_player.Open(std::make_shared<CBytesSound>(std::string(600, '\0'), 44100, 24, 2), 100));
    EXPECT_TRUE(m_player.Open(std::make_shared<CBytesSound>(std::string(600, '\0'), 99, 16, 2), 100));
    EXPECT_TRUE(m_player.Open(std::make_shared<CBytesSound>(std::string(600, '\0'), 44100, 16, 0), 100));
    EXPECT_TRUE(m_player.Open(std::make_shared<CBytesSound>(std::string(2, '\0'), 44100, 16, 2), -1));
    EXPECT_TRUE(m_player.Open(nullptr, 100));
    EXPECT_TRUE(m_player.Play(false));

    // Play reads nothing, or the source's error (-1): never taken as a long read.
    for (const uint32_t result : {0u, kSoundReadError, kSoundReadNothing}) {
        SCOPED_TRACE(result);
        auto source = Stereo(1000);
        source->overrideRead = 1;
        source->overrideResult = result;
        ASSERT_FALSE(m_player.Open(source, 100));
        EXPECT_TRUE(m_player.Play(false));
        EXPECT_TRUE(m_player.Play(false));  // closed
    }

    // A read error while playing closes the player: no "playing" for ever.
    auto source = Stereo(100000);
    source->overrideRead = 2;
    source->overrideResult = kSoundReadError;
    ASSERT_FALSE(m_player.Open(source, 100));
    ASSERT_FALSE(m_player.Play(true));
    m_player.Update();
    EXPECT_EQ(m_player.GetState(), 0);
    EXPECT_TRUE(m_player.Play(true));
    EXPECT_EQ(m_ends, 0);
}

TEST_F(SoundPlayerTest, ReadOfNothingKeepsTheHalf) {
    auto source = Stereo(100000);
    source->overrideRead = 2;  // the second half is never written
    source->overrideResult = kSoundReadNothing;
    ASSERT_FALSE(m_player.Open(source, 100));
    ASSERT_FALSE(m_player.Play(false));
    m_player.Update();
    EXPECT_EQ(m_player.GetState(), 1);
    const std::vector<int16_t> out = Pull(2 * 4410);
    EXPECT_NE(out[2 * 4409], 0);
    EXPECT_TRUE(std::all_of(out.begin() + 2 * 4410, out.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(SoundPlayerTest, StaticBuffers) {
    ASSERT_FALSE(m_player.Open(Stereo(3000), -1));
    ASSERT_FALSE(m_player.Play(false));
    const std::vector<int16_t> out = Run(20000);
    EXPECT_EQ(m_ends, 1);
    EXPECT_EQ(out.size() / 2, 8 * kFramesPerUpdate);  // seen by the first Update after it stopped by itself
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 6000, FromBytes(ToBytes(Ramp(3000, 2, 100))).begin()));

    // An intro and loop pair in a static buffer repeats the whole buffer, intro included.
    TempFolder folder;
    SWaveSpec spec;
    spec.data = ToBytes(Ramp(300, 2, 0));
    const std::string intro = folder.Write("bgm_a.wav", MakeWave(spec));
    const std::vector<int16_t> whole = FromBytes(spec.data + ToBytes(Ramp(500, 2, 4000)));
    spec.data = ToBytes(Ramp(500, 2, 4000));
    folder.Write("bgm_b.wav", MakeWave(spec));
    auto wave = std::make_shared<CWave>();
    ASSERT_FALSE(wave->Open(OpenFile(intro)));
    ASSERT_FALSE(m_player.Open(wave, -1));
    ASSERT_FALSE(m_player.Play(true));
    const std::vector<int16_t> looped = Run(5000);
    for (size_t i = 0; i < looped.size(); ++i) ASSERT_EQ(looped[i], whole[i % whole.size()]) << i;

    // A WAVE of 24-bit samples fills a buffer of its 16-bit samples, and plays their top 16 bits.
    spec.bits = 24;
    spec.data.clear();
    for (const int16_t sample : Ramp(300, 2, 50)) spec.data += std::string("\x7F", 1) + ToBytes({sample});
    auto deep = std::make_shared<CWave>();
    ASSERT_FALSE(deep->Open(std::make_shared<CMemoryFile>(MakeWave(spec))));
    ASSERT_FALSE(m_player.Open(deep, -1));
    ASSERT_FALSE(m_player.Play(true));
    const std::vector<int16_t> deepOut = Run(1000);
    const std::vector<int16_t> top = Ramp(300, 2, 50);
    for (size_t i = 0; i < deepOut.size(); ++i) ASSERT_EQ(deepOut[i], top[i % top.size()]) << i;
}

TEST_F(SoundPlayerTest, StreamedIntroPlaysOnceThenItsLoopPart) {
    TempFolder folder;
    SWaveSpec spec;
    spec.data = ToBytes(Ramp(3000, 2, 0));
    const std::vector<int16_t> intro = FromBytes(spec.data);
    const std::string path = folder.Write("bgm_a.wav", MakeWave(spec));
    spec.data = ToBytes(Ramp(1700, 2, 4000));
    const std::vector<int16_t> loop = FromBytes(spec.data);
    folder.Write("bgm_b.wav", MakeWave(spec));
    auto wave = std::make_shared<CWave>();
    ASSERT_FALSE(wave->Open(OpenFile(path)));
    ASSERT_FALSE(m_player.Open(wave, 100));
    ASSERT_FALSE(m_player.Play(true));
    const std::vector<int16_t> out = Run(30000);
    ASSERT_TRUE(std::equal(intro.begin(), intro.end(), out.begin()));
    for (size_t i = intro.size(); i < out.size(); ++i) {
        ASSERT_EQ(out[i], loop[(i - intro.size()) % loop.size()]) << i;
    }
}

TEST_F(SoundPlayerTest, OtherRatesAreResampled) {
    // 22050 Hz: every source frame covers two output frames.
    ASSERT_FALSE(m_player.Open(std::make_shared<CBytesSound>(ToBytes(std::vector<int16_t>(4000, 1200)), 22050, 16, 2),
                               100));
    ASSERT_FALSE(m_player.Play(false));
    const std::vector<int16_t> out = Run(20000);
    EXPECT_EQ(m_ends, 1);
    const size_t heard = std::count(out.begin(), out.end(), 1200);
    EXPECT_NEAR(static_cast<double>(heard), 8000.0, 2.0);
}

TEST_F(SoundPlayerTest, InstalledFilesPlayToTheirEnd) {
    CSoundLoaders loaders(std::make_shared<CRecordingFileFactory>());
    (void)loaders.AddLoader(std::make_shared<CVorbisLoader>());
    (void)loaders.AddLoader(std::make_shared<CWaveLoader>());
    for (const char* name : {"/usr/share/sounds/alsa/Front_Center", "/usr/share/sounds/freedesktop/stereo/bell.oga"}) {
        SCOPED_TRACE(name);
        std::shared_ptr<ISound> sound;
        ASSERT_FALSE(loaders.Load(sound, name));
        const uint32_t block = sound->GetBitsPerSample() / 8 * sound->GetChannels();
        const double seconds = static_cast<double>(sound->GetDataSize()) / block / sound->GetSampleRate();
        m_ends = 0;
        ASSERT_FALSE(m_player.Open(sound, 0));  // halves of 2 s
        ASSERT_FALSE(m_player.Play(false));
        const std::vector<int16_t> out = Run(100 * 44100);
        EXPECT_EQ(m_ends, 1);
        const double heard = out.size() / 2 / 44100.0;
        EXPECT_GT(heard, seconds);
        EXPECT_LT(heard, seconds + 6.1);  // ends within three halves after the last bytes
        const size_t loud = std::count_if(out.begin(), out.end(), [](int16_t s) { return s > 1000 || s < -1000; });
        EXPECT_GT(loud, 1000u);
    }
}

// Run by ctest with SDL_AUDIODRIVER=disk: the device's own thread writes the mix to a file.
TEST(SoundDiskOutputTest, PlayedSoundReachesTheDevice) {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const char* path = std::getenv("SDL_DISKAUDIOFILE");
    if (!driver || std::string(driver) != "disk" || !path) GTEST_SKIP() << "needs SDL_AUDIODRIVER=disk";
    CSoundPlayer player(nullptr);
    ASSERT_FALSE(player.Open(std::make_shared<CBytesSound>(ToBytes(std::vector<int16_t>(8820, 3000)), 44100, 16, 2),
                             100));
    ASSERT_FALSE(player.Play(true));
    bool heard = false;
    for (int i = 0; i < 1000 && !heard; ++i) {  // up to 10 s on a busy machine
        player.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        heard = bytes.find(std::string("\xB8\x0B\xB8\x0B", 4)) != std::string::npos;  // 3000, 3000
    }
    EXPECT_TRUE(heard);
    player.Stop();
}

}  // namespace
}  // namespace velmora
