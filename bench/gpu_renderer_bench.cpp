// The GPU renderer on this machine's OpenGL (llvmpipe where there is no GPU):
// the 168 layer programs compiled through GetPixelShader (ms per program
// after warm-up, goal under 1 ms) and the first draw with each, which links
// the program; then one 1920 x 1080 scene of 8 full-screen layers with alpha,
// GPU against software renderer, steady frames timed to the GPU's completion
// without Present's 60 Hz wait, the frame that uploads the images apart
// (goal: no slower than the software renderer).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "display/layer.h"
#include "graphics/gdi_renderer.h"
#include "graphics/gpu_renderer.h"
#include "graphics/pixel_shader_table.h"
#include "graphics/surface.h"
#include "platform/window_manager.h"
#include "gpu_bench.h"

namespace velmora {
namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080, kLayers = 8;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A 4 x 4 layer set up to draw with program index (a composite one into a
// target with alpha, which the caller binds).
std::shared_ptr<ILayer> LayerFor(CGpuRenderer& renderer, int index) {
    static const int kModes[] = {kLayerNormal, kLayerScreen, kLayerMultiply, kLayerNormal,
                                 kLayerAdd,    kLayerScreen, kLayerMultiply};
    std::shared_ptr<ISurface> image = renderer.CreateSurface();
    (void)image->Create(4, 4, kFormatAlpha, 0);
    image->Fill(0x80FF8040u);
    std::shared_ptr<ILayer> layer = renderer.CreateLayer();
    layer->SetSurface(image);
    layer->SetLayerMode(kModes[index / 24]);
    const int mask = index % 24 / 8;
    if (mask != 0) {
        std::shared_ptr<ISurface> values = renderer.CreateSurface();
        (void)values->Create(4, 4, kFormat8Bit, 0);
        values->Fill(128);
        layer->SetMask(values);
        layer->SetMaskTransition(mask == 2 ? 32 : -1, 100);
    }
    layer->SetNegative(index & 4);
    layer->SetGrayscale(index & 2);
    layer->SetColorMultiply(index & 1 ? 0x808080 : 0xFFFFFF);
    return layer;
}

void BM_LayerProgramsCompiled(benchmark::State& state) {
    HWND window = MakeBenchWindow(64, 64);
    auto renderer = std::make_shared<CGpuRenderer>();
    if (!window || renderer->Initialize(window) || !renderer->CompileShader("warm-up", PixelShaderText(0)).empty()) {
        state.SkipWithError("no GPU renderer");
        return;
    }
    double firstDraws = 0;
    for (auto _ : state) {
        for (int index = 0; index < kPixelShaderCount; ++index) {
            if (!renderer->GetPixelShader(index)) state.SkipWithError("a program does not compile");
        }
        // Apart from the timing: the first draw with each program, which links it.
        state.PauseTiming();
        std::shared_ptr<ISurface> target = renderer->CreateSurface();
        (void)target->Create(64, 64, kFormatAlpha, kSurfaceRenderTarget);
        CGpuFence fence(*renderer);
        renderer->BeginScene();
        for (int index = 0; index < kPixelShaderCount; ++index) {
            std::shared_ptr<ILayer> layer = LayerFor(*renderer, index);
            renderer->SetRenderTarget(index >= kGroupOver ? target.get() : nullptr);
            const Clock::time_point start = Clock::now();
            layer->Render(CMatrix2D(), 1.0f);
            fence.Wait();
            firstDraws += MillisecondsSince(start);
        }
        renderer->SetRenderTarget(nullptr);
        if (renderer->Initialize(window)) state.SkipWithError("the renderer does not start again");  // an empty table
        state.ResumeTiming();
    }
    state.counters["ms_per_program"] = benchmark::Counter(kPixelShaderCount * 1e-3,
                                                          benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["first_draw_ms"] = firstDraws / (double(state.iterations()) * kPixelShaderCount);
}
BENCHMARK(BM_LayerProgramsCompiled)->Unit(benchmark::kMillisecond)->Iterations(5);

// The scene: 8 full-screen images whose every pixel has its own colour and alpha.
template <class Renderer>
std::vector<std::shared_ptr<ILayer>> SceneLayers(Renderer& renderer) {
    std::vector<std::shared_ptr<ILayer>> layers;
    std::mt19937 random(2024);
    for (int i = 0; i < kLayers; ++i) layers.push_back(RandomImageLayer(renderer, random, kWidth, kHeight, kFormatAlpha));
    return layers;
}

void DrawScene(IGraphicsRenderer& renderer, const std::vector<std::shared_ptr<ILayer>>& layers) {
    renderer.BeginScene();
    renderer.Clear();
    for (const auto& layer : layers) {
        layer->Render(CMatrix2D(), 1.0f);
        layer->ClearChangeFlags();
    }
}

void BM_SceneOnTheGpuRenderer(benchmark::State& state) {
    HWND window = MakeBenchWindow(kWidth, kHeight);
    auto renderer = std::make_shared<CGpuRenderer>();
    if (!window || renderer->Initialize(window)) {
        state.SkipWithError("no GPU renderer");
        return;
    }
    const std::vector<std::shared_ptr<ILayer>> layers = SceneLayers(*renderer);
    CGpuFence fence(*renderer);
    const Clock::time_point start = Clock::now();
    DrawScene(*renderer, layers);  // compiles its program and uploads the images
    fence.Wait();
    state.counters["upload_frame_ms"] = MillisecondsSince(start);
    for (auto _ : state) {
        DrawScene(*renderer, layers);
        fence.Wait();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneOnTheGpuRenderer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The software renderer draws the same scene into a back buffer of the same size.
void BM_SceneOnTheSoftwareRenderer(benchmark::State& state) {
    auto renderer = std::make_shared<CGdiRenderer>();
    CSurface backBuffer;
    (void)backBuffer.Create(kWidth, kHeight, kFormatOpaque, 0);
    renderer->SetRenderTarget(&backBuffer);
    const std::vector<std::shared_ptr<ILayer>> layers = SceneLayers(*renderer);
    for (auto _ : state) {
        backBuffer.Clear();
        for (const auto& layer : layers) {
            layer->Render(CMatrix2D(), 1.0f);
            layer->ClearChangeFlags();
        }
        benchmark::DoNotOptimize(backBuffer.GetRow(0));
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneOnTheSoftwareRenderer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmora
