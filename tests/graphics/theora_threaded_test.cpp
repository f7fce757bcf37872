// Ogg Theora movies encoded at test time: colours, mask movies, the request
// rule with its delay margin and jump limit, skipping to keyframes, the end,
// and closing while the decoder thread runs.
#include "graphics/theora.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "graphics/image_test_files.h"
#include "graphics/surface.h"
#include "child_process.h"
#include "fuzz/bytes_file.h"
#include "graphics/theora_writer.h"
#include "resources/pack_file.h"
#include "temp_folder.h"
#include "thread_refusal.h"

namespace velmora {
namespace {

const uint32_t kStart = 1000;  // the clock at the first update

// Frame i has a square of grey 16 + 4 i at the top left, so that the frame
// shown can be told, on a still grey ground (which lets the encoder make
// inter frames between the keyframes).
STheoraMovie CountingMovie(int frames, int keyframeInterval = 1) {
    STheoraMovie movie;
    movie.width = movie.height = 64;
    movie.frames = frames;
    movie.keyframeInterval = keyframeInterval;
    movie.colour = [](int frame, int x, int y) {
        const auto grey = static_cast<uint8_t>(x < 16 && y < 16 ? 16 + 4 * frame : 128);
        return YCbCr{grey, 128, 128};
    };
    return movie;
}

// The video-range (Rec. 601) conversion in floating point.
uint32_t Rgb(YCbCr c) {
    auto clamp = [](double v) { return static_cast<uint32_t>(std::lround(std::min(255.0, std::max(0.0, v)))); };
    const double y = (c[0] - 16.0) * 255 / 219, cb = (c[1] - 128.0) * 255 / 224, cr = (c[2] - 128.0) * 255 / 224;
    return clamp(y + 1.402 * cr) << 16 | clamp(y - 0.344136 * cb - 0.714136 * cr) << 8 | clamp(y + 1.772 * cb);
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
    }
    return true;
}

class TheoraTest : public testing::Test {
protected:
    std::string Write(const std::string& name, const STheoraMovie& movie) {
        return m_folder.Write(name, WriteTheora(movie).bytes);
    }
    // Opens the file at path into m_surface; true on failure.
    bool Open(const std::string& path, bool loop = false, int delayMargin = -1) {
        auto file = std::make_shared<CPackFile>();
        EXPECT_FALSE(file->Open(path));
        m_movie = MakeTheora();
        m_movie->SetDelayMargin(delayMargin);
        m_movie->SetEndCallback([this] { ++m_ends; });
        return m_movie->Open(m_surface, file, loop);
    }
    // UpdateAt again while the decoders are late, as the frames of a game would.
    void Update(uint32_t now) {
        for (int tries = 0; m_movie->UpdateAt(now) && tries < 5000; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The frame number of a counting movie that the surface shows.
    int Shown() { return static_cast<int>(std::lround((Pixel(*m_surface, 8, 8) & 0xFF) * 219.0 / 255 / 4)); }

    TempFolder m_folder;
    std::shared_ptr<ISurface> m_surface = MakeSurface();
    std::shared_ptr<CTheora> m_movie;
    int m_ends = 0;
};

// Quadrants of four colours in each chroma layout: every layout is read with
// its own chroma size, and the picture region is what the surface gets.
TEST_F(TheoraTest, ColoursInEveryChromaLayout) {
    const YCbCr kQuadrants[4] = {{200, 90, 180}, {60, 200, 100}, {128, 128, 128}, {150, 60, 60}};
    for (const int chroma : {420, 422, 444}) {
        SCOPED_TRACE(chroma);
        STheoraMovie movie;
        movie.width = 40;
        movie.height = 24;
        movie.pictureX = 6;
        movie.pictureY = 4;
        movie.chroma = chroma;
        movie.colour = [&](int, int x, int y) { return kQuadrants[(y >= 12) * 2 + (x >= 20)]; };
        ASSERT_FALSE(Open(Write("colours" + std::to_string(chroma) + ".ogv", movie)));
        Update(kStart);
        ASSERT_EQ(m_surface->GetWidth(), 40);
        ASSERT_EQ(m_surface->GetHeight(), 24);
        ASSERT_EQ(m_surface->GetFormat(), kFormatAlpha);
        const int kCentres[4][2] = {{10, 6}, {30, 6}, {10, 18}, {30, 18}};
        for (int q = 0; q < 4; ++q) {
            SCOPED_TRACE(q);
            const uint32_t pixel = Pixel(*m_surface, kCentres[q][0], kCentres[q][1]);
            EXPECT_TRUE(Near(pixel, 0xFF000000u | Rgb(kQuadrants[q]), 4)) << std::hex << pixel;
        }
    }
}

// op.ogv takes its alpha from the grey of op_m.ogv beside it, in video
// range (black, luma 16, hides it); without one, or with one too small to
// cover its picture, alpha is 255.
TEST_F(TheoraTest, AlphaFromTheMaskMovie) {
    STheoraMovie main = CountingMovie(3);
    main.width = main.height = 32;
    STheoraMovie mask;
    mask.frames = 3;
    mask.width = mask.height = 32;
    mask.colour = [](int, int, int) { return YCbCr{200, 128, 128}; };
    STheoraMovie blackMask = mask;
    blackMask.colour = [](int, int, int) { return YCbCr{16, 128, 128}; };
    STheoraMovie smallMask = mask;
    smallMask.width = smallMask.height = 8;
    const struct {
        const char* folder;
        const STheoraMovie* mask;
        int alpha;
    } kCases[] = {{"with", &mask, 214},  // (200 - 16) 255 / 219
                  {"black", &blackMask, 0}, {"without", nullptr, 255}, {"small", &smallMask, 255}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.folder);
        const std::string path = Write(std::string(c.folder) + "/op.ogv", main);
        if (c.mask != nullptr) Write(std::string(c.folder) + "/op_m.ogv", *c.mask);
        ASSERT_FALSE(Open(path));
        for (uint32_t t = 0; t <= 70; t += 35) {
            Update(kStart + t);
            EXPECT_NEAR(static_cast<int>(Pixel(*m_surface, 5, 20) >> 24), c.alpha, 2);
        }
        EXPECT_EQ(Shown(), 2);
    }
}

// After the first update (frame 0, frame 1 asked for) the display falls
// behind; the next update shows frame 1 and asks, and the one after shows
// what was asked. 30 fps: a frame is 33.3 ms.
TEST_F(TheoraTest, RequestsJumpAheadOnlyPastTheDelayMargin) {
    const std::string path = Write("counting.ogv", CountingMovie(40));
    const struct {
        int margin;
        uint32_t late;  // ms after the start
        int shown;
    } kCases[] = {
        {-1, 167, 2},    // 4 frames behind, never skips
        {100, 134, 2},   // 3 frames behind: 100 ms is not over the margin
        {100, 167, 6},   // 4 frames behind: the frame due and one more
        {100, 3367, 32}, // 100 frames behind: at most 30 beyond the next
        {0, 67, 3},      // any delay skips
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.margin << " at " << c.late);
        ASSERT_FALSE(Open(path, false, c.margin));
        Update(kStart);
        EXPECT_EQ(Shown(), 0);
        Update(kStart + c.late);
        EXPECT_EQ(Shown(), 1);
        Update(kStart + c.late);
        EXPECT_EQ(Shown(), c.shown);
    }
}

// After a jump the decoder drops inter frames, so the old picture stays on
// show until the next keyframe.
TEST_F(TheoraTest, SkippingWaitsForAKeyframe) {
    const SWrittenMovie written = WriteTheora(CountingMovie(20, 8));
    ASSERT_EQ(written.keyframes, (std::vector<int>{0, 8, 16}));
    ASSERT_FALSE(Open(m_folder.Write("keyframes.ogv", written.bytes), false, 100));
    const struct {
        uint32_t elapsed;
        int shown;
    } kSteps[] = {{0, 0}, {167, 1}, {167, 1}, {267, 1}, {267, 1}, {267, 8}, {300, 9}};
    for (const auto& step : kSteps) {
        Update(kStart + step.elapsed);
        EXPECT_EQ(Shown(), step.shown) << step.elapsed;
    }
}

// Without loop the movie plays until an update asks for a frame past the
// last: it then closes and calls back once. With loop frame 0 follows.
TEST_F(TheoraTest, TheEndCallsBackOnceOrLoops) {
    const std::string path = Write("three.ogv", CountingMovie(3));
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        m_ends = 0;
        ASSERT_FALSE(Open(path, loop));
        for (uint32_t t = 0; t <= 80; t += 40) {
            Update(kStart + t);
            EXPECT_EQ(Shown(), static_cast<int>(t / 40));
            EXPECT_TRUE(m_movie->IsPlaying());
        }
        Update(kStart + 120);
        EXPECT_EQ(Shown(), loop ? 0 : 2);
        Update(kStart + 160);
        EXPECT_EQ(m_movie->IsPlaying(), loop);
        EXPECT_EQ(m_ends, loop ? 0 : 1);
    }
}

// A looping movie without a frame to give ends rather than keep the update
// waiting for one for ever.
TEST_F(TheoraTest, ALoopingMovieWithoutFramesEnds) {
    ASSERT_FALSE(Open(Write("headers_only.ogv", CountingMovie(0)), true));
    EXPECT_TRUE(m_movie->IsPlaying());
    Update(kStart);
    EXPECT_FALSE(m_movie->IsPlaying());
    EXPECT_EQ(m_ends, 1);
}

// Only a Theora stream opens: one followed by a Vorbis stream never
// completes its headers.
TEST_F(TheoraTest, WhatIsNoTheoraMovieIsRefused) {
    STheoraMovie withVorbis = CountingMovie(3);
    withVorbis.vorbisAfter = true;
    for (const std::string& path : {Write("with_vorbis.ogv", withVorbis), Fixture("rgba_2x2.png"),
                                    m_folder.Write("empty.ogv", "")}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(Open(path));
        EXPECT_FALSE(m_movie->IsPlaying());
        Update(kStart);  // harmless
    }
}

// A movie whose decoder thread, or its mask's (started first), the system
// will not give is refused, saying so, and holds nothing; once threads are
// to be had again it plays.
TEST_F(TheoraTest, AMovieWithoutAThreadToDecodeItIsRefused) {
    const std::string plain = Write("plain/op.ogv", CountingMovie(3));
    const std::string masked = Write("masked/op.ogv", CountingMovie(3));
    Write("masked/op_m.ogv", CountingMovie(3));
    for (const std::string& path : {plain, masked}) {
        SCOPED_TRACE(path);
        {
            test::ScopedThreadRefusal refusal("CTheora");
            const int refused = test::CountRefusedThreadStarts();
            EXPECT_TRUE(Open(path));
            EXPECT_EQ(test::CountRefusedThreadStarts(), refused + 1);
            EXPECT_TRUE(m_movie->LackedThread());
            EXPECT_FALSE(m_movie->IsPlaying());
            Update(kStart);  // harmless
        }
        ASSERT_FALSE(Open(path));
        EXPECT_FALSE(m_movie->LackedThread());
        Update(kStart);
        EXPECT_TRUE(m_movie->IsPlaying());
    }
    EXPECT_TRUE(Open(Fixture("rgba_2x2.png")));  // not a movie: no thread was lacking
    EXPECT_FALSE(m_movie->LackedThread());
}

// A movie whose picture (16 MiB here) or decoder cannot get its memory is
// refused saying so, not as a file of a format not played.
TEST_F(TheoraTest, AMovieWithoutMemoryForItsPictureIsRefusedSayingSo) {
    if (const char* why = WhyAddressSpaceCannotBeLimited()) GTEST_SKIP() << why;
    STheoraMovie large;
    large.width = large.height = 2048;
    const std::string path = Write("large.ogv", large);
    const std::string end = RunInFreshChild([&] {
        if (!LimitAddressSpaceGrowth(4u << 20)) return 2;
        if (!Open(path)) return 3;
        return m_movie->LackedMemory() && !m_movie->LackedThread() ? 0 : 4;
    });
    EXPECT_EQ(end, "exit 0");
    ASSERT_FALSE(Open(path));
    EXPECT_FALSE(m_movie->LackedMemory());
    EXPECT_TRUE(Open(Fixture("rgba_2x2.png")));  // not a movie: no memory was lacking
    EXPECT_FALSE(m_movie->LackedMemory());
}

// A frame rate so low that the next frame would not come within the bound
// of platform/movie_time.h is refused as 0 is: such a movie would hold a
// wait for its end for ever. A frame every ten seconds still plays.
TEST_F(TheoraTest, AMovieWhoseFramesLieTooFarApartIsRefused) {
    const struct {
        int fps;
        uint32_t denominator;
        bool refused;
    } kRates[] = {{30, 1, false}, {1, 10, false}, {1, 11, true}, {1, 4294967295u, true}};
    for (const auto& rate : kRates) {
        SCOPED_TRACE(std::to_string(rate.fps) + "/" + std::to_string(rate.denominator));
        STheoraMovie movie = CountingMovie(2);
        movie.fps = rate.fps;
        movie.fpsDenominator = rate.denominator;
        EXPECT_EQ(Open(Write("rate.ogv", movie)), rate.refused);
        EXPECT_EQ(m_movie->IsPlaying(), !rate.refused);
    }
}

// Closing or dropping a movie whose threads are decoding or waiting stops
// them; a closed movie updates to nothing.
TEST_F(TheoraTest, ClosingWhilePlaying) {
    const std::string path = Write("op.ogv", CountingMovie(30));
    Write("op_m.ogv", CountingMovie(30));
    for (int updates = 0; updates < 4; ++updates) {
        ASSERT_FALSE(Open(path, true, 0));
        for (int u = 0; u < updates; ++u) Update(kStart + 300 * u);
        if (updates % 2 == 0) {
            m_movie->Close();
            EXPECT_FALSE(m_movie->IsPlaying());
            Update(kStart + 2000);
            m_movie->Close();
        }
        m_movie = nullptr;
    }
    EXPECT_EQ(m_ends, 0);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// A movie file whose reads block on any thread but the one that made it
// until the gate opens: the decoder thread stands still in its first read.
class CGatedFile : public TBytesFile<CPackFile> {
public:
    explicit CGatedFile(const std::string& bytes)
        : TBytesFile<CPackFile>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) {}
    uint64_t Read(void* buffer, uint64_t count) override {
        if (std::this_thread::get_id() != m_owner) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_opened.wait(lock, [this] { return m_open; });
        }
        return TBytesFile<CPackFile>::Read(buffer, count);
    }
    void OpenGate() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    const std::thread::id m_owner = std::this_thread::get_id();
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// The main thread never waits for a decoder: while it has no frame the
// update says so and the picture stays; once it catches up the frame shows.
TEST_F(TheoraTest, AnUpdateNeverWaitsForTheDecoder) {
    STheoraMovie movie = CountingMovie(2);
    movie.width = movie.height = 256;  // frames too large to come with the headers' first reads
    movie.colour = [](int frame, int x, int y) {
        return YCbCr{static_cast<uint8_t>((x * 7 + y * 13 + frame) % 251), 128, 128};
    };
    const std::string bytes = WriteTheora(movie).bytes;
    auto file = std::make_shared<CGatedFile>(bytes);
    m_movie = MakeTheora();
    ASSERT_FALSE(m_movie->Open(m_surface, file, false));
    m_surface->Fill(0x12345678);
    EXPECT_TRUE(m_movie->UpdateAt(kStart));
    EXPECT_EQ(Pixel(*m_surface, 8, 8), 0x12345678u);
    file->OpenGate();
    Update(kStart);
    EXPECT_NE(Pixel(*m_surface, 8, 8), 0x12345678u);
    m_movie->Close();
}

}  // namespace
}  // namespace velmora
