// CVorbis: decoding files and memory images, the intro/loop pair, rewinding
// and the results of a source that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>

#include "sound/vorbis.h"
#include "sound_files.h"
#include "temp_folder.h"

namespace velmora {
namespace {

TEST(VorbisTest, EncodedStreamDecodesToItsLength) {
    const struct {
        uint32_t rate;
        uint16_t channels;
        uint32_t frames;
    } kCases[] = {{44100, 2, 30000}, {22050, 1, 12345}, {48000, 2, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.frames);
        const std::string ogg = EncodeVorbis(c.rate, c.channels, Ramp(c.frames, c.channels, 0));
        CVorbis vorbis;
        ASSERT_FALSE(vorbis.Open(std::make_shared<CMemoryFile>(ogg)));
        EXPECT_EQ(vorbis.GetSampleRate(), c.rate);
        EXPECT_EQ(vorbis.GetChannels(), c.channels);
        EXPECT_EQ(vorbis.GetBitsPerSample(), 16);
        EXPECT_EQ(vorbis.GetDataSize(), c.frames * c.channels * 2);
        EXPECT_EQ(ReadToEnd(vorbis, 1000).size(), vorbis.GetDataSize());
        char buffer[16];
        EXPECT_EQ(vorbis.Read(buffer, sizeof buffer), 0u);
        EXPECT_EQ(vorbis.Read(buffer, 0), 0u);
    }
}

TEST(VorbisTest, InstalledThemeSoundsDecodeToTheirDeclaredLength) {
    const std::filesystem::path folder = "/usr/share/sounds/freedesktop/stereo";
    ASSERT_TRUE(std::filesystem::exists(folder)) << "sound-theme-freedesktop is in scripts/setup.sh";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".oga" || files == 6) continue;
        SCOPED_TRACE(entry.path().string());
        CVorbis vorbis;
        ASSERT_FALSE(vorbis.Open(OpenFile(entry.path().string())));
        EXPECT_GT(vorbis.GetDataSize(), 0u);
        EXPECT_EQ(ReadToEnd(vorbis, 7777).size(), vorbis.GetDataSize());
        ++files;
    }
    EXPECT_EQ(files, 6);
}

TEST(VorbisTest, PreloadedImageDecodesTheSameAndRewinds) {
    const std::string ogg = EncodeVorbis(44100, 2, Ramp(20000, 2, 0));
    CVorbis fromFile;
    ASSERT_FALSE(fromFile.Open(std::make_shared<CMemoryFile>(ogg)));
    const std::string expected = ReadToEnd(fromFile);

    auto file = std::make_shared<CMemoryFile>(ogg);
    CVorbis preloaded;
    ASSERT_FALSE(preloaded.Open(file));
    preloaded.Preload();
    file->Break();  // from now on only the image is read
    EXPECT_EQ(ReadToEnd(preloaded), expected);
    preloaded.Rewind();
    EXPECT_EQ(ReadToEnd(preloaded, 999), expected);
}

TEST(VorbisTest, UnreadableSources) {
    char buffer[16];
    CVorbis never;  // never opened
    EXPECT_EQ(never.Read(buffer, sizeof buffer), kSoundReadError);
    never.Rewind();
    never.Preload();
    EXPECT_EQ(never.Read(buffer, sizeof buffer), kSoundReadError);

    const std::string ogg = EncodeVorbis(44100, 1, Ramp(5000, 1, 0));
    SWaveSpec wave;
    wave.data = "abcd";
    for (const std::string& bytes : {std::string(), std::string("OggS"), ogg.substr(0, 200), MakeWave(wave)}) {
        CVorbis failed;
        EXPECT_TRUE(failed.Open(std::make_shared<CMemoryFile>(bytes)));
        EXPECT_EQ(failed.Read(buffer, sizeof buffer), kSoundReadError);
    }

    // A rewind whose re-open fails leaves the source failed for good.
    auto file = std::make_shared<CMemoryFile>(ogg);
    CVorbis broken;
    ASSERT_FALSE(broken.Open(file));
    EXPECT_EQ(broken.Read(buffer, sizeof buffer), sizeof buffer);
    file->Break();
    broken.Rewind();
    EXPECT_EQ(broken.Read(buffer, sizeof buffer), kSoundReadError);
}

TEST(VorbisTest, TruncatedStreamReadsWhatIsThere) {
    const std::string ogg = EncodeVorbis(44100, 2, Ramp(40000, 2, 0));
    CVorbis vorbis;
    ASSERT_FALSE(vorbis.Open(std::make_shared<CMemoryFile>(ogg.substr(0, ogg.size() * 3 / 4))));
    const std::string pcm = ReadToEnd(vorbis);
    EXPECT_GT(pcm.size(), 0u);
    EXPECT_LT(pcm.size(), 40000u * 4);
    EXPECT_EQ(pcm.size() % 4, 0u);
}

TEST(VorbisTest, IntroRunsIntoItsLoopPartWithinOneRead) {
    TempFolder folder;
    const std::string introPath = folder.Write("voice_a.ogg", EncodeVorbis(44100, 2, Ramp(3000, 2, 0)));
    const std::string loopPath = folder.Write("voice_b.ogg", EncodeVorbis(44100, 2, Ramp(5000, 2, 2000)));
    CVorbis loopAlone;
    ASSERT_FALSE(loopAlone.Open(OpenFile(loopPath)));
    const std::string loop = ReadToEnd(loopAlone);
    ASSERT_EQ(loop.size(), 20000u);

    CVorbis intro;
    ASSERT_FALSE(intro.Open(OpenFile(introPath)));
    EXPECT_EQ(intro.GetDataSize(), 12000u);
    EXPECT_EQ(intro.GetLoopDataSize(), 20000u);
    std::string buffer(15000, '\0');
    ASSERT_EQ(intro.Read(buffer.data(), 15000), 15000u);
    EXPECT_EQ(buffer.substr(12000), loop.substr(0, 3000));
    intro.Rewind();  // the loop part starts again; the intro is not heard again
    EXPECT_EQ(ReadToEnd(intro), loop);
    intro.Rewind();
    intro.Preload();  // preloading reaches the loop part too
    EXPECT_EQ(ReadToEnd(intro, 1111), loop);
}

// A loop part of another rate or channel count than its intro is left out
// and noted: the intro plays alone.
TEST(VorbisTest, LoopPartOfAnotherFormatIsLeftOut) {
    const struct {
        uint32_t rate;
        uint16_t channels;
        const char* format;
    } kCases[] = {{22050, 1, "22050 Hz mono, 16-bit"}, {44100, 1, "44100 Hz mono, 16-bit"},
                  {48000, 2, "48000 Hz stereo, 16-bit"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.format);
        (void)TakeRefusals();
        TempFolder folder;
        const std::string path = folder.Write("bgm_a.ogg", EncodeVorbis(44100, 2, Ramp(3000, 2, 0)));
        folder.Write("bgm_b.ogg", EncodeVorbis(c.rate, c.channels, Ramp(2000, c.channels, 0)));
        CVorbis intro;
        ASSERT_FALSE(intro.Open(OpenFile(path)));
        EXPECT_EQ(intro.GetLoopDataSize(), 0u);
        EXPECT_EQ(ReadToEnd(intro).size(), 12000u);
        EXPECT_EQ(TakeRefusals(),
                  folder.Path() + "/bgm_b.ogg link 0: " + c.format + ", not 44100 Hz stereo, 16-bit;");
    }
}

// A chained file (links one after the other, as files joined end to end)
// plays its links up to the first of another rate or channel count, and
// notes that link; its size counts the links played.
TEST(VorbisTest, ChainedLinksPlayUpToTheFirstOfAnotherFormat) {
    // Links of several pages each: a chain of links of one page of sound each did not decode whole with vorbisfile.
    const std::string first = EncodeVorbis(44100, 2, Ramp(20000, 2, 0), 1);
    const std::string second = EncodeVorbis(44100, 2, Ramp(12000, 2, 5000), 2);
    const std::string slow = EncodeVorbis(22050, 1, Ramp(2000, 1, 0), 3);
    const std::string mono = EncodeVorbis(44100, 1, Ramp(2000, 1, 0), 4);
    const auto decode = [](const std::string& ogg) {
        CVorbis vorbis;
        EXPECT_FALSE(vorbis.Open(std::make_shared<CMemoryFile>(ogg)));
        return ReadToEnd(vorbis);
    };
    const std::string one = decode(first), two = decode(second);
    const struct {
        const char* name;
        std::string file;
        std::string played;
        uint32_t refused;  // the link noted, from 1; 0: none
        const char* format;
    } kCases[] = {
        {"two alike", first + second, one + two, 0, ""},
        {"a slower mono link second", first + slow + second, one, 2, "22050 Hz mono, 16-bit"},
        {"a mono link third", first + second + mono, one + two, 3, "44100 Hz mono, 16-bit"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        (void)TakeRefusals();
        CVorbis vorbis;
        ASSERT_FALSE(vorbis.Open(std::make_shared<CMemoryFile>(c.file, "chain.ogg")));
        EXPECT_EQ(vorbis.GetSampleRate(), 44100u);
        EXPECT_EQ(vorbis.GetChannels(), 2);
        EXPECT_EQ(vorbis.GetDataSize(), c.played.size());
        EXPECT_EQ(ReadToEnd(vorbis, 1000), c.played);
        char buffer[64];
        EXPECT_EQ(vorbis.Read(buffer, sizeof buffer), 0u);  // and nothing more, however often asked
        EXPECT_EQ(vorbis.Read(buffer, sizeof buffer), 0u);
        vorbis.Rewind();
        EXPECT_EQ(ReadToEnd(vorbis, 4096), c.played);
        EXPECT_EQ(TakeRefusals(), c.refused == 0 ? "" : "chain.ogg link " + std::to_string(c.refused) + ": " +
                                                             c.format + ", not 44100 Hz stereo, 16-bit;");
    }
}

}  // namespace
}  // namespace velmora
