// Decoding a 1280 x 720, 30 fps Ogg Theora movie: each iteration asks for
// the next frame, waits until the decoder thread has made it, and converts it
// into the surface, so that every frame is decoded and shown. The movie's
// update never waits for its decoder, so the wait here polls it with short
// sleeps. The process is kept on one core and timed in processor seconds
// (both threads), so that other work on a busy machine does not count:
// "frames_per_second" is frames decoded and shown per second of one core, and
// "x_real_time" that over the movie's 30 frames a second. The goal: at least
// 3 x real time. The movie is encoded at start with the tests' movie writer.
// Beside it, the conversion of a decoded picture into the surface alone.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graphics/surface.h"
#include "graphics/theora.h"
#include "graphics/theora_writer.h"
#include "graphics/ycbcr.h"
#include "resources/pack_file.h"

namespace {

using namespace velmora;

const int kFrames = 90;
const double kMovieRate = 30;

// The movie file, removed at exit.
struct SMovieFile {
    std::string path;
    ~SMovieFile() { std::filesystem::remove(path); }
};

// Moving gradients with a little texture: every block changes every frame.
std::string MoviePath() {
    static const SMovieFile file{[] {
        STheoraMovie movie;
        movie.width = 1280;
        movie.height = 720;
        movie.frames = kFrames;
        movie.keyframeInterval = 64;
        movie.quality = 48;
        movie.colour = [](int frame, int x, int y) {
            const auto luma = static_cast<uint8_t>((x + y + 6 * frame + ((x * y) >> 7 & 15)) & 255);
            return YCbCr{luma, static_cast<uint8_t>((x / 5 + frame) & 255), static_cast<uint8_t>((y / 3) & 255)};
        };
        const std::string name =
            (std::filesystem::temp_directory_path() / ("velmora_theora_bench_" + std::to_string(getpid()) + ".ogv"))
                .string();
        std::ofstream(name, std::ios::binary) << WriteTheora(movie).bytes;
        return name;
    }()};
    return file.path;
}

// The process (and the decoder threads it starts later) on the core it runs on now.
void StayOnOneCore() {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
}

void BM_TheoraDecode720p(benchmark::State& state) {
    StayOnOneCore();
    auto file = std::make_shared<CPackFile>();
    if (file->Open(MoviePath())) std::abort();
    auto surface = MakeSurface();
    std::shared_ptr<CTheora> movie = MakeTheora();
    if (movie->Open(surface, file, true)) std::abort();
    const double msPerFrame = 1000 / kMovieRate;
    int64_t frame = 0;
    for (auto _ : state) {
        // The middle of the next frame's time: exactly one frame further on.
        const auto now = static_cast<uint32_t>(1 + (static_cast<double>(frame++) + 0.5) * msPerFrame);
        while (movie->UpdateAt(now)) std::this_thread::sleep_for(std::chrono::microseconds(250));
        benchmark::DoNotOptimize(surface->GetRow(0));
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x_real_time"] =  // the goal: at least 3
        benchmark::Counter(static_cast<double>(state.iterations()) / kMovieRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TheoraDecode720p)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(3.0);

// The conversion of one decoded 1280 x 720 4:2:0 picture into the surface,
// alone: without a mask (argument 0) and with a mask movie's alpha (1). The
// time per iteration is the cost per frame.
void BM_ConvertYCbCr720p(benchmark::State& state) {
    const int width = 1280, height = 720;
    std::vector<uint8_t> luma(width * height), cb(width * height / 4), cr(width * height / 4), alpha(width * height);
    for (size_t i = 0; i < luma.size(); ++i) {
        luma[i] = static_cast<uint8_t>(16 + i * 7 % 220);
        alpha[i] = static_cast<uint8_t>(16 + i * 3 % 220);
    }
    for (size_t i = 0; i < cb.size(); ++i) {
        cb[i] = static_cast<uint8_t>(16 + i * 5 % 225);
        cr[i] = static_cast<uint8_t>(16 + i * 11 % 225);
    }
    SYCbCrPicture picture;
    picture.y = {luma.data(), width};
    picture.cb = {cb.data(), width / 2};
    picture.cr = {cr.data(), width / 2};
    const SPlane mask{alpha.data(), width};
    auto surface = MakeSurface();
    if (surface->Create(width, height, kFormatAlpha, 0)) std::abort();
    for (auto _ : state) {
        ConvertYCbCr(picture, state.range(0) != 0 ? &mask : nullptr, IntPoint(0, 0), *surface);
        benchmark::DoNotOptimize(surface->GetRow(0));
    }
}
BENCHMARK(BM_ConvertYCbCr720p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
