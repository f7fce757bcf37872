// MJA movies made of JPEGs that CJpg::Save writes: the frame shown by the
// clock, the end and the loop, masks, files that are no movie, and movies of
// millions of frames.
#include "graphics/mja.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "graphics/image_test_files.h"
#include "graphics/jpg.h"
#include "graphics/surface.h"
#include "resources/pack_file.h"
#include "temp_folder.h"

namespace velmora {
namespace {

const int kSide = 8;

// An 8x8 JPEG of frame number i: grey 2 x i, so that the frame shown can be
// told from the decoded pixels.
std::vector<uint8_t> FrameJpeg(int i) {
    CSurface surface;
    if (surface.Create(kSide, kSide, kFormatOpaque, 0)) std::abort();
    const uint32_t v = 2u * static_cast<uint32_t>(i);
    surface.Fill(0xFF000000u | v << 16 | v << 8 | v);
    std::vector<uint8_t> bytes(4096);
    bytes.resize(CJpg().Save(surface, bytes.data(), static_cast<int>(bytes.size()), 100));
    EXPECT_FALSE(bytes.empty());
    return bytes;
}

void AppendU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}

void AppendBlock(std::string& out, const std::vector<uint8_t>& bytes) {
    AppendU32(out, static_cast<uint32_t>(bytes.size()));
    out.append(bytes.begin(), bytes.end());
}

// The header, then frames 0 .. count - 1, each followed by the mask when given.
std::string MjaBytes(int32_t rate, int count, const std::vector<uint8_t>* mask = nullptr) {
    std::string out = "MJA";
    out += static_cast<char>(mask != nullptr ? 1 : 0);
    AppendU32(out, static_cast<uint32_t>(rate));
    for (int i = 0; i < count; ++i) {
        AppendBlock(out, FrameJpeg(i));
        if (mask != nullptr) AppendBlock(out, *mask);
    }
    return out;
}

// A file that counts its reads.
class CountingFile : public CPackFile {
public:
    uint64_t Read(void* buffer, uint64_t count) override {
        ++m_reads;
        return CPackFile::Read(buffer, count);
    }
    int m_reads = 0;
};

// A frame of one byte more than a frame may hold, all of it in the file.
std::string LargeFrame() {
    std::string out;
    AppendU32(out, CMja::kMaxFrameBytes + 1);
    return out + std::string(CMja::kMaxFrameBytes + 1, '\0');
}

class MjaTest : public testing::Test {
protected:
    // Opens bytes as a movie into m_surface; true on failure.
    bool Open(const std::string& bytes, bool loop = false) {
        m_file = std::make_shared<CountingFile>();
        auto& file = m_file;
        EXPECT_FALSE(file->Open(m_folder.Write("movie.mja", bytes)));
        m_movie = MakeMja();
        m_movie->SetEndCallback([this] { ++m_ends; });
        return m_movie->Open(m_surface, file, loop);
    }
    // The frame number the surface shows.
    int Shown() { return static_cast<int>((Pixel(*m_surface, 3, 3) & 0xFF) + 1) / 2; }

    TempFolder m_folder;
    std::shared_ptr<CountingFile> m_file;
    std::shared_ptr<ISurface> m_surface = MakeSurface();
    std::shared_ptr<CMja> m_movie;
    int m_ends = 0;
};

// A frame that cannot get its memory (8x8 pixels followed by 16 MiB that
// the decoder passes over): as frame 0 the movie is refused saying so; as
// a later frame it is not shown, the one before stays, and the clock goes
// on to the next frame, which is shown.
TEST_F(MjaTest, AFrameWithoutMemoryIsRefusedFirstAndPassedOverLater) {
    if (const char* why = WhyAddressSpaceCannotBeLimited()) GTEST_SKIP() << why;
    std::vector<uint8_t> large = FrameJpeg(1);
    large.resize(large.size() + (16u << 20) - 1024);
    std::string first = "MJA";
    first += '\0';
    AppendU32(first, 30);
    AppendBlock(first, large);
    AppendBlock(first, FrameJpeg(2));
    std::string later = first.substr(0, 8);
    for (const auto& frame : {FrameJpeg(0), large, FrameJpeg(2)}) AppendBlock(later, frame);
    const std::string end = RunInFreshChild([&] {
        if (!LimitAddressSpaceGrowth(8u << 20)) return 2;
        if (!Open(first) || !m_movie->LackedMemory()) return 3;
        if (Open(later) || m_movie->LackedMemory()) return 4;
        m_movie->UpdateAt(1000);  // starts the clock
        m_movie->UpdateAt(1040);  // frame 1, passed over
        if (Shown() != 0 || !m_movie->IsPlaying()) return 5;
        m_movie->UpdateAt(1070);  // frame 2, the last
        return Shown() == 2 && m_ends == 1 ? 0 : 6;
    });
    EXPECT_EQ(end, "exit 0");
    ASSERT_FALSE(Open(first));  // with its memory the same movie plays
    EXPECT_FALSE(m_movie->LackedMemory());
    EXPECT_TRUE(Open("no movie"));
    EXPECT_FALSE(m_movie->LackedMemory());
}

// 30 fps, 90 frames: floor(elapsed / 33.33) reaches 89 at 2,967 ms. The clock
// starts at the first update, and its difference is taken across the wrap.
TEST_F(MjaTest, FramesFollowTheClockToTheEnd) {
    const std::string movie = MjaBytes(30, 90);
    for (const uint32_t start : {1000u, 0xFFFFFF00u}) {
        SCOPED_TRACE(start);
        m_ends = 0;
        ASSERT_FALSE(Open(movie));
        EXPECT_EQ(m_surface->GetFormat(), kFormatOpaque);
        EXPECT_EQ(Shown(), 0);
        const struct {
            uint32_t elapsed;
            int frame;
            bool playing;
            int ends;
        } kSteps[] = {
            {0, 0, true, 0},  // the first update only starts the clock
            {500, 15, true, 0},  {2966, 88, true, 0}, {2967, 89, false, 1},
            {3100, 89, false, 1},  // ended: later updates change nothing
        };
        for (const auto& step : kSteps) {
            SCOPED_TRACE(step.elapsed);
            m_movie->UpdateAt(start + step.elapsed);
            EXPECT_EQ(Shown(), step.frame);
            EXPECT_EQ(m_movie->IsPlaying(), step.playing);
            EXPECT_EQ(m_ends, step.ends);
        }
    }
}

// With loop the last frame shows for the one update that finds the end; the
// clock then restarts and the next update shows frame 0.
TEST_F(MjaTest, LoopingShowsTheLastFrameForOneUpdate) {
    ASSERT_FALSE(Open(MjaBytes(30, 90), true));
    const struct {
        uint32_t now;
        int frame;
    } kSteps[] = {{100, 0}, {100 + 2967, 89}, {100 + 2967 + 10, 0}, {100 + 2967 + 510, 15}, {100 + 5934, 89}};
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.now);
        m_movie->UpdateAt(step.now);
        EXPECT_EQ(Shown(), step.frame);
        EXPECT_TRUE(m_movie->IsPlaying());
    }
    EXPECT_EQ(m_ends, 0);
}

// With the mask flag every frame takes its alpha from the grey mask JPEG.
TEST_F(MjaTest, MasksGiveAlpha) {
    const std::vector<uint8_t> mask = ReadBytes(Fixture("grey_8x8.jpg"));
    auto grey = Decode(*std::make_shared<CJpg>(), Fixture("grey_8x8.jpg"));
    ASSERT_TRUE(grey);
    ASSERT_FALSE(Open(MjaBytes(30, 3, &mask)));
    m_movie->UpdateAt(1);
    m_movie->UpdateAt(1 + 40);
    EXPECT_EQ(Shown(), 1);
    ASSERT_EQ(m_surface->GetFormat(), kFormatAlpha);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) EXPECT_EQ(Pixel(*m_surface, x, y) >> 24, Pixel(*grey, x, y) & 0xFF);
    }
}

// Frames that are grey JPEGs show as grey, with and without a mask.
TEST_F(MjaTest, GreyFramesShowAsGrey) {
    const std::vector<uint8_t> grey = ReadBytes(Fixture("grey_8x8.jpg"));  // grey 128 throughout
    for (const bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "with a mask" : "without a mask");
        std::string movie = std::string("MJA") + static_cast<char>(masked ? 1 : 0);
        AppendU32(movie, 30);
        AppendBlock(movie, grey);
        if (masked) AppendBlock(movie, grey);
        ASSERT_FALSE(Open(movie));
        m_movie->UpdateAt(1);
        EXPECT_EQ(m_surface->GetFormat(), masked ? kFormatAlpha : kFormatOpaque);
        EXPECT_EQ(Pixel(*m_surface, 3, 3), masked ? 0x80808080u : 0xFF808080u);
    }
}

TEST_F(MjaTest, WhatIsNoMovieIsRefused) {
    const std::string three = MjaBytes(30, 3);
    const struct {
        const char* what;
        std::string bytes;
    } kCases[] = {
        {"another format", std::string("OggS") + three.substr(4)},
        // A clock that cannot advance would show frame 0 for ever, never ending.
        {"a frame rate of 0", MjaBytes(0, 3)},
        {"a frame rate of 0xFFFFFFFF", MjaBytes(-1, 3)},
        {"a negative frame rate", MjaBytes(-30, 3)},
        {"a short header", std::string("MJA\0\x1E\0", 6)},
        {"no frame", three.substr(0, 8)},
        {"the only frame cut short", three.substr(0, 8 + 4 + FrameJpeg(0).size() - 1)},
        {"a size field cut short", three.substr(0, 8 + 2)},
        // a frame's bytes are bounded, however many the file holds
        {"a frame beyond the bound", three.substr(0, 8) + LargeFrame()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Open(c.bytes));
        EXPECT_FALSE(m_movie->IsPlaying());
    }
}

// A trailing frame or size field cut short by the end of the file is left
// out: the movie ends on the last whole frame.
TEST_F(MjaTest, ATrailingFrameCutShortIsNotPlayed) {
    const std::string three = MjaBytes(30, 3);
    const std::string four = MjaBytes(30, 4);
    for (const std::string& bytes : {four.substr(0, four.size() - 5), three + "\x10\x00"}) {
        ASSERT_FALSE(Open(bytes));
        m_movie->UpdateAt(1);
        m_movie->UpdateAt(1 + 67);  // floor(67 / 33.33) = 2: the last of three frames
        EXPECT_EQ(Shown(), 2);
        EXPECT_FALSE(m_movie->IsPlaying());
    }
}

// Empty frames (4 bytes each, a size of 0) at 1000 a second: opening reads a
// few of them, and an update whose clock lies far ahead passes over
// kStepsPerUpdate at most, so no update holds the frame however many frames
// the file holds (the movie falls behind instead), and none takes memory
// for frames to come.
TEST_F(MjaTest, FramesAreFoundAsTheClockReachesThemABoundedNumberAnUpdate) {
    const uint32_t kFrames = 3 * CMja::kStepsPerUpdate + 100;
    std::string movie = MjaBytes(1000, 1);  // frame 0 a picture
    movie.append(size_t{4} * (kFrames - 1), '\0');
    ASSERT_FALSE(Open(movie));
    EXPECT_LE(m_file->m_reads, 8);
    m_movie->UpdateAt(1);
    int updates = 0;
    while (m_movie->IsPlaying() && updates <= static_cast<int>(kFrames / CMja::kStepsPerUpdate) + 1) {
        m_file->m_reads = 0;
        m_movie->UpdateAt(1 + 3600 * 1000);  // an hour on: every frame is due
        EXPECT_LE(m_file->m_reads, static_cast<int>(CMja::kStepsPerUpdate) + 4);
        ++updates;
    }
    EXPECT_FALSE(m_movie->IsPlaying());
    EXPECT_EQ(m_ends, 1);
    EXPECT_EQ(updates, static_cast<int>((kFrames - 1 + CMja::kStepsPerUpdate - 1) / CMja::kStepsPerUpdate));
}

}  // namespace
}  // namespace velmora
