// Looping sounds played by a channel manager through the player and the
// mixer, whose output the test pulls frame by frame as the device would:
// sounds of a quarter, a half, one and three halves of the stream's half, and
// one sample beside three halves, plain, faded in and after an intro, in WAVE
// and Ogg Vorbis, with each buffer length. Whatever the length, the sound's
// start recurs at every period, sample-exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "display/tween_registry.h"
#include "pulled_mix.h"
#include "sound/sound_loader.h"
#include "sound/sound_manager.h"
#include "sound/sound_player.h"
#include "sound/vorbis.h"
#include "sound_files.h"
#include "temp_folder.h"

namespace velmora {
namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFadeMs = 50;

enum class ELoop { kPlain, kFadeIn, kIntro };

const char* Name(ELoop loop) {
    switch (loop) {
    case ELoop::kPlain: return "plain";
    case ELoop::kFadeIn: return "faded in";
    default: return "after an intro";
    }
}

// Frames of a stream's half for a buffer length (a static buffer's sounds are measured as for 500 ms).
uint32_t HalfFrames(int32_t bufferMs) {
    return bufferMs > 0 ? kRate * bufferMs / 1000 : bufferMs == 0 ? 2 * kRate : kRate / 2;
}

// The first sample of out from `from` on that is not head followed by period
// again and again; out.size() when there is none.
size_t FirstDifference(const std::vector<int16_t>& out, size_t from, const std::vector<int16_t>& head,
                       const std::vector<int16_t>& period) {
    // Compared a stretch at a time, where the expected samples lie together.
    for (size_t i = from; i < out.size();) {
        const bool inHead = i < head.size();
        const int16_t* expected = inHead ? &head[i] : &period[(i - head.size()) % period.size()];
        const size_t left = inHead ? head.size() - i : period.size() - (i - head.size()) % period.size();
        const size_t count = std::min(left, out.size() - i);
        if (std::memcmp(&out[i], expected, count * sizeof(int16_t)) != 0) {
            while (out[i] == *expected) ++i, ++expected;
            return i;
        }
        i += count;
    }
    return out.size();
}

class SoundLoopTest : public PulledMixTest {
protected:
    void SetUp() override {
        PulledMixTest::SetUp();
        (void)m_loaders->AddLoader(std::make_shared<CVorbisLoader>());
        (void)m_loaders->AddLoader(std::make_shared<CWaveLoader>());
    }

    // Writes mono noise of that many frames as name (.wav or .ogg); returns
    // the samples the file plays, as they come out on both sides.
    std::vector<int16_t> Write(const std::string& name, uint32_t frames) {
        const std::vector<int16_t> samples = Noise(frames, 1, ++m_seed);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0) {
            SWaveSpec spec;
            spec.channels = 1;
            spec.data = ToBytes(samples);
            m_folder.Write(name, MakeWave(spec));
            return BothSides(samples);
        }
        const std::string ogg = EncodeVorbis(kRate, 1, samples);
        m_folder.Write(name, ogg);
        CVorbis decoded;
        EXPECT_FALSE(decoded.Open(std::make_shared<CMemoryFile>(ogg)));
        return BothSides(FromBytes(ReadToEnd(decoded)));
    }
    static std::vector<int16_t> BothSides(const std::vector<int16_t>& mono) {
        std::vector<int16_t> stereo(2 * mono.size());
        for (size_t i = 0; i < mono.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = mono[i];
        return stereo;
    }

    // Loads and plays name looping as the loop kind asks, then runs engine
    // frames (tweens, refill, 10 ms of output) until frames are out.
    std::vector<int16_t> Play(const std::string& name, int32_t bufferMs, ELoop loop, uint32_t frames) {
        CSoundManager manager(std::make_shared<CSoundPlayerFactory>(nullptr), m_loaders);
        const uint32_t id = manager.Load(m_folder.Path() + "/" + name, bufferMs);
        EXPECT_NE(id, kNoChannel);
        uint32_t now = 1000;
        UpdateTweens(now);
        EXPECT_FALSE(manager.Play(id, loop == ELoop::kFadeIn ? kFadeMs : 0, true));
        std::vector<int16_t> out;
        out.reserve(2 * (size_t{frames} + kFramesPerUpdate));
        int16_t step[2 * kFramesPerUpdate];
        while (out.size() < 2 * size_t{frames}) {
            UpdateTweens(now += 10);
            if (const auto player = manager.GetPlayer(id)) player->Update();
            m_mixer->Mix(step, kFramesPerUpdate);
            out.insert(out.end(), step, step + 2 * kFramesPerUpdate);
        }
        return out;
    }

    TempFolder m_folder;
    std::shared_ptr<CSoundLoaders> m_loaders =
        std::make_shared<CSoundLoaders>(std::make_shared<CRecordingFileFactory>());
    uint32_t m_seed = 0;
};

TEST_F(SoundLoopTest, StartRecursAtEveryPeriod) {
    const struct {
        const char* name;
        uint32_t halves, quarters;  // the length: halves + quarters / 4 of a half
        int32_t frames;             // and frames more
    } kLengths[] = {
        {"a quarter half", 0, 1, 0}, {"a half's half", 0, 2, 0}, {"one half", 1, 0, 0},
        {"three halves", 3, 0, 0},   {"a frame short", 3, 0, -1}, {"a frame over", 3, 0, 1},
    };
    for (const char* extension : {".wav", ".ogg"}) {
        for (const int32_t bufferMs : {0, 500, -1}) {
            const uint32_t half = HalfFrames(bufferMs);
            for (const auto& length : kLengths) {
                const uint32_t frames = length.halves * half + length.quarters * half / 4 + length.frames;
                const std::string stem = std::to_string(bufferMs) + "_" + std::to_string(frames);
                // The sound, played alone or as the loop part of an intro that ends at a half's end too.
                const std::vector<int16_t> sound = Write(stem + "_b" + extension, frames);
                const std::vector<int16_t> intro = Write(stem + "_a" + extension, half);
                for (const ELoop loop : {ELoop::kPlain, ELoop::kFadeIn, ELoop::kIntro}) {
                    SCOPED_TRACE(testing::Message() << extension << ", buffer " << bufferMs << ", " << length.name
                                                    << " (" << frames << " frames), " << Name(loop));
                    const std::string name = stem + (loop == ELoop::kIntro ? "_a" : "_b") + extension;
                    std::vector<int16_t> head, period = sound;
                    ASSERT_EQ(period.size(), 2 * size_t{frames});
                    if (loop == ELoop::kIntro) {
                        if (bufferMs == -1) {
                            period.insert(period.begin(), intro.begin(), intro.end());  // the whole buffer repeats
                        } else {
                            head = intro;
                        }
                    }
                    const uint32_t heard = static_cast<uint32_t>(head.size() / 2) + std::max(3 * frames, 4 * half);
                    const std::vector<int16_t> out = Play(name, bufferMs, loop, heard);
                    // A fade-in is exact once it has ended, a few frames of the engine in.
                    const size_t from = loop == ELoop::kFadeIn ? 2 * size_t{kFramesPerUpdate} * 10 : 0;
                    const size_t wrong = FirstDifference(out, from, head, period);
                    EXPECT_EQ(wrong, out.size()) << "the first sample heard wrong, at frame " << wrong / 2
                                                 << " of " << out.size() / 2;
                }
            }
        }
    }
}


// A WAVE whose data chunk ends within a frame, or whose file ends within
// one, loops on its whole frames: a part of a frame played before the start
// again would shift every sample after it (noise, or the sides swapped).
TEST_F(SoundLoopTest, WaveDataEndingWithinAFrameLoopsOnWholeFrames) {
    constexpr uint32_t kFrames = 1000;
    const struct {
        const char* name;
        uint16_t channels, bits;
        size_t over;  // bytes of a frame the data chunk holds after the whole ones
        size_t cut;   // bytes the file lacks of its data chunk
    } kCases[] = {
        {"16-bit stereo, 2 bytes over", 2, 16, 2, 0},
        {"16-bit mono, 1 byte over", 1, 16, 1, 0},
        {"24-bit stereo, 5 bytes over", 2, 24, 5, 0},
        {"16-bit stereo, the file cut within its last frame", 2, 16, 0, 2},
        {"24-bit stereo, the file cut within its last frame", 2, 24, 0, 2},
    };
    for (const auto& c : kCases) {
        const std::vector<int16_t> samples = Noise(kFrames, c.channels, ++m_seed);
        SWaveSpec spec;
        spec.channels = c.channels;
        spec.bits = c.bits;
        for (const int16_t sample : samples) {
            if (c.bits == 24) spec.data += '\x55';  // the low byte, not played
            spec.data += ToBytes({sample});
        }
        spec.data.append(c.over, '\x33');
        std::string file = MakeWave(spec);
        file.resize(file.size() - c.cut);
        const std::string name = "ragged" + std::to_string(m_seed) + ".wav";
        m_folder.Write(name, file);
        // What is heard: the whole frames, the last one left out where the file is cut within it.
        std::vector<int16_t> period = c.channels == 1 ? BothSides(samples) : samples;
        if (c.cut != 0) period.resize(period.size() - 2);
        for (const int32_t bufferMs : {0, 500, -1}) {
            // A static buffer holds what the data chunk says, however short the file.
            if (c.cut != 0 && bufferMs == -1) continue;
            SCOPED_TRACE(testing::Message() << c.name << ", buffer " << bufferMs);
            const std::vector<int16_t> out = Play(name, bufferMs, ELoop::kPlain, 2 * HalfFrames(bufferMs));
            const size_t wrong = FirstDifference(out, 0, {}, period);
            EXPECT_EQ(wrong, out.size()) << "the first sample heard wrong, at frame " << wrong / 2;
        }
    }
}


// A loop part that holds no samples leaves its intro to loop alone, as one
// that does not open does, whatever the intro's length.
TEST_F(SoundLoopTest, EmptyLoopPartLeavesTheIntroToLoopAlone) {
    for (const char* extension : {".wav", ".ogg"}) {
        for (const uint32_t frames : {HalfFrames(500) / 4, HalfFrames(500) * 3 / 2}) {
            SCOPED_TRACE(testing::Message() << extension << ", an intro of " << frames << " frames");
            const std::string stem = "empty" + std::to_string(frames);
            const std::vector<int16_t> intro = Write(stem + "_a" + extension, frames);
            (void)Write(stem + "_b" + extension, 0);
            const std::vector<int16_t> out = Play(stem + "_a" + extension, 500, ELoop::kPlain, 4 * frames);
            const size_t wrong = FirstDifference(out, 0, {}, intro);
            EXPECT_EQ(wrong, out.size()) << "the first sample heard wrong, at frame " << wrong / 2;
        }
    }
}

}  // namespace
}  // namespace velmora
