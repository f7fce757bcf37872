// Playing a 1280 x 720, 30 fps Ogg Theora movie: each iteration is one
// update a frame time later, which waits for the decoder thread's frame and
// converts it into the surface. The goal: at least 3 x real time on one core,
// that is 11.1 ms per frame or less (run it under `taskset -c 0`). The movie
// is encoded at start with the tests' movie writer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "graphics/surface.h"
#include "graphics/theora.h"
#include "graphics/theora_writer.h"
#include "resources/pack_file.h"

namespace {

using namespace velmora;

const int kFrames = 90;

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

void BM_TheoraFrame720p(benchmark::State& state) {
    auto file = std::make_shared<CPackFile>();
    if (file->Open(MoviePath())) std::abort();
    auto surface = MakeSurface();
    std::shared_ptr<CTheora> movie = MakeTheora();
    if (movie->Open(surface, file, true)) std::abort();
    const float msPerFrame = 1000.0f / 30;
    int64_t frame = 0;
    for (auto _ : state) {
        movie->UpdateAt(1 + static_cast<uint32_t>(static_cast<float>(frame++) * msPerFrame));
        benchmark::DoNotOptimize(surface->GetRow(0));
    }
    // Time per iteration is the time per frame; this is how many times real time that is.
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 30, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TheoraFrame720p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
