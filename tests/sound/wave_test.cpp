// CWave: the chunk walk, the format checks, reading and the intro/loop pair.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "sound/wave.h"
#include "sound_files.h"
#include "temp_folder.h"

namespace velmora {
namespace {

// Opens a WAVE image held in memory; true on failure, as Open gives.
bool OpenBytes(CWave& wave, const std::string& bytes) { return wave.Open(std::make_shared<CMemoryFile>(bytes)); }

TEST(WaveTest, ChunkLayoutsThatOpen) {
    const std::string pcm = ToBytes(Ramp(100, 2, 5));
    SWaveSpec plain;
    plain.data = pcm;
    SWaveSpec lists = plain;  // LIST chunks before "fmt " and between "fmt " and "data"
    lists.before = {{"LIST", std::string(26, 'x')}};
    lists.between = {{"LIST", "INFOISFT"}, {"fact", "\x64\0\0\0"}};
    SWaveSpec odd = plain;  // an odd-sized chunk: the next id follows its last byte directly
    odd.before = {{"junk", "abc"}};
    odd.between = {{"odd ", "12345"}};
    SWaveSpec extended = plain;  // a longer "fmt " body is skipped
    extended.fmtExtra = std::string("\x16\0", 2) + std::string(22, '\0');
    SWaveSpec empty = plain;  // no data bytes at all
    empty.data.clear();

    const struct {
        const char* name;
        SWaveSpec spec;
    } kCases[] = {{"plain", plain}, {"lists", lists}, {"odd chunk", odd}, {"extended fmt", extended}, {"empty", empty}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CWave wave;
        ASSERT_FALSE(OpenBytes(wave, MakeWave(c.spec)));
        EXPECT_EQ(wave.GetSampleRate(), 44100u);
        EXPECT_EQ(wave.GetBitsPerSample(), 16);
        EXPECT_EQ(wave.GetChannels(), 2);
        EXPECT_EQ(wave.GetDataSize(), c.spec.data.size());
        EXPECT_EQ(wave.GetLoopDataSize(), 0u);
        EXPECT_EQ(ReadToEnd(wave, 333), c.spec.data);
    }
}

TEST(WaveTest, OddChunkIsSkippedByExactlyItsSize) {
    // With a pad byte after the odd chunk, as RIFF writers add, the walk reads
    // the id one byte late and finds no "fmt ".
    SWaveSpec spec;
    spec.data = "abcd";
    spec.before = {{"junk", "abc"}};
    std::string padded = MakeWave(spec);
    padded.insert(12 + 8 + 3, 1, '\0');
    CWave wave;
    EXPECT_TRUE(OpenBytes(wave, padded));
}

TEST(WaveTest, FormatChecks) {
    const struct {
        const char* name;
        uint16_t tag, channels, bits;
        uint32_t rate;
        int32_t byteRateDelta;
        uint16_t played;  // bits per sample played; 0: refused
    } kCases[] = {
        {"8-bit mono", 1, 1, 8, 44100, 0, 8},
        {"byte rate one higher", 1, 1, 8, 44100, 1, 0},
        {"byte rate one lower", 1, 2, 16, 22050, -1, 0},
        {"24-bit stereo", 1, 2, 24, 48000, 0, 16},
        {"32-bit mono", 1, 1, 32, 44100, 0, 16},
        {"12-bit", 1, 1, 12, 44100, 0, 0},
        {"float", 3, 2, 32, 44100, 0, 16},
        {"double", 3, 1, 64, 44100, 0, 16},
        {"16-bit float", 3, 1, 16, 44100, 0, 0},
        {"another format", 2, 1, 16, 44100, 0, 0},
        {"three channels", 1, 3, 16, 44100, 0, 0},
        {"six channels of 24 bits", 1, 6, 24, 44100, 0, 0},
        {"no channels", 1, 0, 16, 44100, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SWaveSpec spec;
        spec.formatTag = c.tag;
        spec.channels = c.channels;
        spec.bits = c.bits;
        spec.rate = c.rate;
        spec.byteRateDelta = c.byteRateDelta;
        spec.data = std::string(48, '\x80');
        CWave wave;
        EXPECT_EQ(OpenBytes(wave, MakeWave(spec)), c.played == 0);
        if (c.played != 0) {
            EXPECT_EQ(wave.GetBitsPerSample(), c.played);
        }
    }
}

// The rest of an extensible format chunk: extra size 22, valid bits, channel
// mask, and the GUID {0000tttt-0000-0010-8000-00AA00389B71} of the tag.
std::string ExtensibleTail(uint16_t tag, uint16_t validBits) {
    std::string tail("\x16\0", 2);
    tail += static_cast<char>(validBits & 0xFF);
    tail += static_cast<char>(validBits >> 8);
    tail += std::string("\x03\0\0\0", 4);
    tail += static_cast<char>(tag);
    tail += std::string(5, '\0');
    tail += std::string("\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 10);
    return tail;
}

// Samples of 24 and 32 bits and floats of 32 and 64, as recorders, editors
// and SoX write them, are played as 16-bit samples: integers keep their top 16
// bits, floats are rounded to the nearest step and clipped at full scale.
TEST(WaveTest, SamplesOfOtherSizesBecomeSixteenBits) {
    const auto integers = [](const std::vector<int64_t>& values, int bytes) {
        std::string out;
        for (const int64_t value : values)
            for (int i = 0; i < bytes; ++i) out += static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
        return out;
    };
    const auto floats = [](const std::vector<double>& values, bool wide) {
        std::string out;
        for (const double value : values) {
            const float narrow = static_cast<float>(value);
            out += wide ? std::string(reinterpret_cast<const char*>(&value), 8)
                        : std::string(reinterpret_cast<const char*>(&narrow), 4);
        }
        return out;
    };
    const double step = 1.0 / 32768;
    const std::vector<double> kFloats = {0.5,         -1.0,        1.0,         1.5,        -2.0,      0.5 * step,
                                         -0.5 * step, 0.49 * step, 100.25 * step, 100.75 * step, 0.3,   1e30,
                                         -HUGE_VAL,   NAN};
    const std::vector<int16_t> kFromFloats = {16384, -32768, 32767, 32767, -32768, 1,     -1,
                                              0,     100,    101,   9830,  32767,  -32768, 0};
    const struct {
        const char* name;
        uint16_t tag, bits;
        std::string data;
        std::vector<int16_t> played;
    } kCases[] = {
        {"24-bit", 1, 24,
         integers({0x7FFFFF, -0x800000, -1, 0x100, 0xFF, 0x123456, -0x100, -0x10000}, 3),
         {32767, -32768, -1, 1, 0, 0x1234, -1, -256}},
        {"32-bit", 1, 32, integers({0x7FFFFFFF, -0x80000000LL, -1, 0x10000, 0xFFFF, 0x12345678}, 4),
         {32767, -32768, -1, 1, 0, 0x1234}},
        {"float", 3, 32, floats(kFloats, false), kFromFloats},
        {"double", 3, 64, floats(kFloats, true), kFromFloats},
    };
    for (const auto& c : kCases) {
        for (const bool extensible : {false, true}) {
            for (const uint16_t channels : {1, 2}) {
                SCOPED_TRACE(testing::Message() << c.name << (extensible ? " extensible" : " plain") << ", "
                                                << channels << " channels");
                SWaveSpec spec;
                spec.formatTag = extensible ? kWaveExtensible : c.tag;
                spec.fmtExtra = extensible ? ExtensibleTail(c.tag, c.bits) : "";
                spec.channels = channels;
                spec.bits = c.bits;
                spec.data = c.data;
                std::vector<int16_t> played = c.played;
                if (channels == 2 && played.size() % 2 != 0) {  // whole frames only
                    played.pop_back();
                    spec.data.resize(spec.data.size() - c.bits / 8);
                }
                CWave wave;
                ASSERT_FALSE(OpenBytes(wave, MakeWave(spec)));
                EXPECT_EQ(wave.GetBitsPerSample(), 16);
                EXPECT_EQ(wave.GetChannels(), channels);
                EXPECT_EQ(wave.GetDataSize(), played.size() * 2);
                EXPECT_EQ(FromBytes(ReadToEnd(wave, 6)), played);
                wave.Rewind();
                EXPECT_EQ(FromBytes(ReadToEnd(wave, 4096)), played);
            }
        }
    }
}

// A data chunk that ends within a frame, and a file that ends within a
// frame: samples that are converted are played in whole frames.
TEST(WaveTest, ConvertedSamplesEndOnAWholeFrame) {
    SWaveSpec spec;
    spec.bits = 24;
    spec.data = std::string(6 * 5 + 4, '\x01');  // five stereo frames and most of a sixth
    CWave wave;
    ASSERT_FALSE(OpenBytes(wave, MakeWave(spec)));
    EXPECT_EQ(wave.GetDataSize(), 20u);
    EXPECT_EQ(ReadToEnd(wave).size(), 20u);
    std::string cut = MakeWave(spec);
    cut.resize(cut.size() - 6);  // the fifth frame loses its last two bytes
    CWave shortFile;
    ASSERT_FALSE(OpenBytes(shortFile, cut));
    EXPECT_EQ(shortFile.GetDataSize(), 20u);
    EXPECT_EQ(ReadToEnd(shortFile).size(), 16u);  // four frames: the fifth's left sample would swap a loop's sides
}

TEST(WaveTest, BrokenFilesAreRefused) {
    SWaveSpec spec;
    spec.data = ToBytes(Ramp(50, 2, 0));
    spec.between = {{"LIST", "abcd"}};
    const std::string good = MakeWave(spec);
    const size_t dataHeader = good.size() - spec.data.size() - 8;
    // Every cut before the first data byte loses a header, a chunk or the "data" id.
    for (size_t length = 0; length < dataHeader + 8; ++length) {
        SCOPED_TRACE(length);
        CWave wave;
        EXPECT_TRUE(OpenBytes(wave, good.substr(0, length)));
    }
    std::string notRiff = good;
    notRiff[0] = 'X';
    std::string notWave = good;
    notWave[8] = 'X';
    std::string noData = good;
    noData.replace(dataHeader, 4, "dat_");
    // A chunk size past 2 GB would walk backwards for ever: -8 leads back to its own id.
    spec.before = {{"LIST", "abcd"}};
    std::string backwards = MakeWave(spec);
    backwards.replace(12 + 4, 4, std::string("\xF8\xFF\xFF\xFF", 4));
    for (const std::string* bytes : {&notRiff, &notWave, &noData, &backwards}) {
        CWave wave;
        EXPECT_TRUE(OpenBytes(wave, *bytes));
        char buffer[8];
        EXPECT_EQ(wave.Read(buffer, sizeof buffer), 0u);  // an unopened source reads nothing
    }
}

TEST(WaveTest, ShortDataReadsWhatIsThere) {
    // The "data" size claims more than the file holds: reads give what there is, then 0.
    SWaveSpec spec;
    spec.data = ToBytes(Ramp(64, 2, 0));
    std::string bytes = MakeWave(spec);
    bytes.resize(bytes.size() - 100);
    CWave wave;
    ASSERT_FALSE(OpenBytes(wave, bytes));
    EXPECT_EQ(wave.GetDataSize(), 256u);
    EXPECT_EQ(ReadToEnd(wave), spec.data.substr(0, 156));
}

TEST(WaveTest, ReadsShortAtTheEndThenNothingAndRewinds) {
    SWaveSpec spec;
    spec.data = ToBytes(Ramp(10, 2, 1));  // 40 bytes
    CWave wave;
    ASSERT_FALSE(OpenBytes(wave, MakeWave(spec)));
    char buffer[64];
    EXPECT_EQ(wave.Read(buffer, 30), 30u);
    EXPECT_EQ(wave.Read(buffer, 30), 10u);
    EXPECT_EQ(std::string(buffer, 10), spec.data.substr(30));
    EXPECT_EQ(wave.Read(buffer, 30), 0u);
    wave.Rewind();
    EXPECT_EQ(wave.Read(buffer, 64), 40u);
    EXPECT_EQ(std::string(buffer, 40), spec.data);
}

// WAVE files as FFmpeg and SoX write them with the extensible header: 16-bit
// and 24-bit PCM and 32-bit float, each of a few known samples.
TEST(WaveTest, ExtensibleHeadersPlay) {
    const struct {
        const char* name;
        uint16_t channels;
        std::vector<int16_t> frames;  // the first samples, interleaved
    } kCases[] = {
        {"pcm16_extensible.wav", 2, {8192, -16384, 8192, -16384}},
        {"float_extensible.wav", 2, {8192, -16384, 8192, -16384}},  // 0.25, -0.5
        {"pcm24_extensible.wav", 1, {0x01C8, 0x0A32, 0x17CB, 0x1D51}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CWave wave;
        ASSERT_FALSE(wave.Open(OpenFile(std::string(VELMORA_FIXTURES) + "/sound/" + c.name)));
        EXPECT_EQ(wave.GetSampleRate(), 22050u);
        EXPECT_EQ(wave.GetChannels(), c.channels);
        EXPECT_EQ(wave.GetBitsPerSample(), 16);
        const std::string samples = ReadToEnd(wave);
        EXPECT_EQ(samples.size(), wave.GetDataSize());
        EXPECT_EQ(samples.substr(0, c.frames.size() * 2), ToBytes(c.frames));
    }
}

// The sub-format GUID of an extensible header: the standard form gives its
// tag, any other form none.
TEST(WaveTest, SubFormatGuids) {
    const uint8_t pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    uint8_t guid[16];
    std::memcpy(guid, pcm, 16);
    EXPECT_EQ(WaveSubFormat(guid), 1);
    guid[0] = 3;  // IEEE float
    EXPECT_EQ(WaveSubFormat(guid), 3);
    guid[15] = 0x72;
    EXPECT_EQ(WaveSubFormat(guid), 0);
}

TEST(WaveTest, InstalledWaveFilesReadToTheirDataSize) {
    const std::filesystem::path folder = "/usr/share/sounds/alsa";
    ASSERT_TRUE(std::filesystem::exists(folder / "Front_Center.wav")) << "alsa-utils is in scripts/setup.sh";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".wav") continue;
        SCOPED_TRACE(entry.path().string());
        CWave wave;
        ASSERT_FALSE(wave.Open(OpenFile(entry.path().string())));
        EXPECT_EQ(wave.GetSampleRate(), 48000u);
        EXPECT_EQ(wave.GetChannels(), 1);
        EXPECT_EQ(wave.GetBitsPerSample(), 16);
        EXPECT_EQ(ReadToEnd(wave, 5000).size(), wave.GetDataSize());
        EXPECT_EQ(wave.GetDataSize(), std::filesystem::file_size(entry.path()) - 44);
        ++files;
    }
    EXPECT_GE(files, 5);
}

class WaveLoopTest : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& pcm) {
        SWaveSpec spec;
        spec.data = pcm;
        return m_folder.Write(name, MakeWave(spec));
    }
    TempFolder m_folder;
};

TEST_F(WaveLoopTest, ReadCrossesIntoTheLoopPartAndRewindRestartsIt) {
    const std::string intro = ToBytes(Ramp(25, 2, 100));   // 100 bytes
    const std::string loop = ToBytes(Ramp(40, 2, 3000));   // 160 bytes
    const std::string introPath = Write("title_a.wav", intro);
    Write("title_b.wav", loop);
    CWave wave;
    ASSERT_FALSE(wave.Open(OpenFile(introPath)));
    EXPECT_EQ(wave.GetDataSize(), 100u);
    EXPECT_EQ(wave.GetLoopDataSize(), 160u);

    std::string buffer(150, '\0');
    ASSERT_EQ(wave.Read(buffer.data(), 150), 150u);  // 100 of the intro, 50 of the loop part
    EXPECT_EQ(buffer, intro + loop.substr(0, 50));
    wave.Rewind();
    buffer.assign(200, '\0');
    ASSERT_EQ(wave.Read(buffer.data(), 200), 160u);  // the loop part from its start, not the intro
    EXPECT_EQ(buffer.substr(0, 160), loop);
}

TEST_F(WaveLoopTest, OnlyLowerCaseUnderscoreAPairs) {
    const std::string pcm = ToBytes(Ramp(4, 2, 0));
    const struct {
        const char* intro;
        const char* loop;
        bool pairs;
    } kCases[] = {
        {"bgm_a.WAV", "bgm_b.WAV", true},  // the extension is kept as it is
        {"bgm_A.wav", "bgm_B.wav", false},
        {"bgm_A.wav", "bgm_b.wav", false},
        {"bgm_a2.wav", "bgm_b2.wav", false},
        {"bgm_a", "bgm_b.", true},  // no extension: the loop name ends in a dot
        {"_a.wav", "_b.wav", true},
        {"bgm_a.wav", "nothing.wav", false},  // the loop part is missing
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.intro);
        TempFolder folder;
        SWaveSpec spec;
        spec.data = pcm;
        const std::string path = folder.Write(c.intro, MakeWave(spec));
        spec.data = pcm + pcm;
        folder.Write(c.loop, MakeWave(spec));
        CWave wave;
        ASSERT_FALSE(wave.Open(OpenFile(path)));
        EXPECT_EQ(wave.GetLoopDataSize(), c.pairs ? 32u : 0u);
    }
}

// A loop part whose samples would play at the intro's rate, channels and
// size, too fast, too slow or as noise, is left out and noted; one that plays
// as 16-bit samples as the intro does pairs.
TEST_F(WaveLoopTest, LoopPartOfAnotherFormatIsLeftOutAndNoted) {
    const struct {
        const char* name;
        uint16_t tag, channels, bits;
        uint32_t rate;
        const char* refused;  // the loop part's format as noted; null: it pairs
    } kCases[] = {
        {"22.05 kHz mono", 1, 1, 16, 22050, "22050 Hz mono, 16-bit"},
        {"another rate", 1, 2, 16, 48000, "48000 Hz stereo, 16-bit"},
        {"mono", 1, 1, 16, 44100, "44100 Hz mono, 16-bit"},
        {"8-bit mono", 1, 1, 8, 44100, "44100 Hz mono, 8-bit"},
        {"8-bit stereo", 1, 2, 8, 44100, "44100 Hz stereo, 8-bit"},
        {"24-bit stereo", 1, 2, 24, 44100, nullptr},
        {"float stereo", 3, 2, 32, 44100, nullptr},
        {"the same", 1, 2, 16, 44100, nullptr},
    };
    const std::string intro = ToBytes(Ramp(25, 2, 100));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        (void)TakeRefusals();
        TempFolder folder;
        SWaveSpec spec;
        spec.data = intro;
        const std::string path = folder.Write("bgm_a.wav", MakeWave(spec));
        spec.formatTag = c.tag;
        spec.channels = c.channels;
        spec.bits = c.bits;
        spec.rate = c.rate;
        spec.data = std::string(c.channels * c.bits / 8 * 10, '\0');
        folder.Write("bgm_b.wav", MakeWave(spec));
        CWave wave;
        ASSERT_FALSE(wave.Open(OpenFile(path)));
        if (c.refused == nullptr) {
            EXPECT_EQ(wave.GetLoopDataSize(), 40u);
            EXPECT_EQ(TakeRefusals(), "");
            continue;
        }
        EXPECT_EQ(wave.GetLoopDataSize(), 0u);
        EXPECT_EQ(ReadToEnd(wave), intro);  // the intro alone
        EXPECT_EQ(TakeRefusals(), folder.Path() + "/bgm_b.wav link 0: " + c.refused + ", not 44100 Hz stereo, 16-bit;");
    }
}

TEST_F(WaveLoopTest, BrokenLoopPartLeavesAnOrdinarySound) {
    const std::string path = Write("se_a.wav", ToBytes(Ramp(4, 2, 0)));
    m_folder.Write("se_b.wav", "RIFF....WAVEjunk");
    CWave wave;
    ASSERT_FALSE(wave.Open(OpenFile(path)));
    EXPECT_EQ(wave.GetLoopDataSize(), 0u);
    EXPECT_EQ(ReadToEnd(wave).size(), 16u);
}

}  // namespace
}  // namespace velmora
