// The full-window movie player's work per picture on a 1280 × 720, 30 fps
// movie: decoding and converting to B, G, R, X, then presenting the picture
// in a window's software surface. Real time is 33.3 ms a picture.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/media/movie_decoder.h"
#include "platform/media/movie_maker.h"

namespace {

constexpr int kFrames = 60;

const std::string& MoviePath() {
    static const std::string path = [] {
        const std::string made = (std::filesystem::temp_directory_path() / "velmora_movie_bench.avi").string();
        velmora::test_movies::MovieRecipe recipe;
        recipe.width = 1280;
        recipe.height = 720;
        recipe.frames = kFrames;
        if (velmora::test_movies::MakeMovie(made, recipe)) std::fprintf(stderr, "cannot make %s\n", made.c_str());
        return made;
    }();
    return path;
}

void BM_MovieDecodeAndConvert(benchmark::State& state) {
    int64_t pictures = 0;
    for (auto _ : state) {
        // A fresh decoder each iteration, so every iteration opens the movie and decodes it from
        // its first picture.
        velmora::platform::CMovieDecoder decoder;
        if (decoder.Open(MoviePath())) {
            state.SkipWithError("the movie does not open");
            return;
        }
        // Pictures add up over all iterations; the counter divides them by the elapsed seconds and
        // inverts, so 120 pictures in 2.4 s gives 0.02 s per picture.
        pictures += decoder.DecodeAll();
    }
    // Seconds per picture; real time needs 30 a second.
    state.counters["s_per_picture"] = benchmark::Counter(static_cast<double>(pictures),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MovieDecodeAndConvert)->Unit(benchmark::kMillisecond);

void BM_MoviePresent(benchmark::State& state) {
    // With acceleration off, SDL_GetWindowSurface gives a plain software surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no video driver");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 1280, 720, SDL_WINDOW_HIDDEN);
    SDL_Surface* target = window ? SDL_GetWindowSurface(window) : nullptr;
    // 1280 × 720 × 4 = 3,686,400 bytes of mid-grey, with rows 5120 bytes apart; the surface
    // borrows this memory, so the vector must outlive it.
    std::vector<uint8_t> pixels(1280 * 720 * 4, 0x80);
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), 1280, 720, 32, 1280 * 4,
                                                              SDL_PIXELFORMAT_RGB888);
    if (!target || !picture) {
        state.SkipWithError("no window surface");
        return;
    }
    // Without blending, the blit is a plain copy with a format conversion where the formats
    // differ.
    SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
    for (auto _ : state) {
        SDL_Rect placed{0, 0, 1280, 720};
        SDL_BlitSurface(picture, nullptr, target, &placed);
        // Each iteration times one full-window copy and one present.
        SDL_UpdateWindowSurface(window);
    }
    // Freed before the vector it borrows goes out of scope.
    SDL_FreeSurface(picture);
    SDL_DestroyWindow(window);
}
BENCHMARK(BM_MoviePresent)->Unit(benchmark::kMillisecond);

}  // namespace
