// Image scaling on this machine's OpenGL (llvmpipe where there is no GPU): a
// 800 x 600 scene (a background and three sprites with alpha) shown in a
// 1920 x 1080 window, once stretched through the layers (each layer drawn at
// scale 1.8) and once drawn at 800 x 600 and enlarged to 1440 x 1080 by the
// scaler, then shown by the output layer; steady frames timed to the GPU's
// completion without Present's 60 Hz wait. Goal: the scaled frame at most 4
// times the stretched one. "cores" is what the machine offers the driver.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "display/layer.h"
#include "display/matrix_2d.h"
#include "graphics/gpu_renderer.h"
#include "graphics/surface.h"
#include "gpu_bench.h"

namespace velmora {
namespace {

constexpr int kWindowWidth = 1920, kWindowHeight = 1080, kLogicalWidth = 800, kLogicalHeight = 600;
constexpr float kScale = 1.8f, kMargin = 240.0f;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct SScene {
    std::shared_ptr<CGpuRenderer> renderer;
    std::vector<std::shared_ptr<ILayer>> layers;  // in logical pixels, back to front
    std::unique_ptr<CGpuFence> fence;
};

std::shared_ptr<ILayer> PlacedRandomLayer(CGpuRenderer& renderer, std::mt19937& random, int width, int height,
                                          int format, float x, float y) {
    std::shared_ptr<ILayer> layer = RandomImageLayer(renderer, random, width, height, format);
    layer->SetX(x);
    layer->SetY(y);
    return layer;
}

// False when there is no GPU renderer here.
bool MakeScene(SScene& scene) {
    platform::HWND window = MakeBenchWindow(kWindowWidth, kWindowHeight);
    scene.renderer = std::make_shared<CGpuRenderer>();
    if (!window || scene.renderer->Initialize(window)) return false;
    std::mt19937 random(2024);
    scene.layers.push_back(PlacedRandomLayer(*scene.renderer, random, kLogicalWidth, kLogicalHeight, kFormatOpaque, 0, 0));
    for (int i = 0; i < 3; ++i) {
        scene.layers.push_back(PlacedRandomLayer(*scene.renderer, random, 320, 480, kFormatAlpha, 40.0f + 220.0f * i, 100.0f));
    }
    scene.fence = std::make_unique<CGpuFence>(*scene.renderer);
    return true;
}

void DrawLayers(SScene& scene, const CMatrix2D& matrix) {
    for (const auto& layer : scene.layers) {
        layer->Update(matrix, 1.0f);
        layer->Render(matrix, 1.0f);
        layer->ClearChangeFlags();
    }
}

CMatrix2D LayoutMatrix() {
    CMatrix2D layout;
    layout.Translate(kMargin, 0.0f);
    layout.Scale(kScale, kScale);
    return layout;
}

void StretchedFrame(SScene& scene) {
    scene.renderer->BeginScene();
    scene.renderer->Clear();
    DrawLayers(scene, LayoutMatrix());
    scene.fence->Wait();
}

// The stage's way: the scene into the source at the logical size, enlarged
// into the output, which one layer shows at the centring offset.
class CScaledFrame {
public:
    explicit CScaledFrame(SScene& scene) : m_scene(scene), m_renderer(*scene.renderer) {
        m_source = m_renderer.CreateSurface();
        m_output = m_renderer.CreateSurface();
        m_failed = m_renderer.SetupImageScaling() ||
                   m_source->Create(kLogicalWidth, kLogicalHeight, kFormatOpaque, kSurfaceRenderTarget | kSurfaceUnorderedRgba) ||
                   m_output->Create(1440, 1080, kFormatOpaque, kSurfaceRenderTarget | kSurfaceUnorderedRgba);
        m_shown = m_renderer.CreateLayer();
        m_shown->SetSurface(m_output);
        m_centring.Translate(kMargin, 0.0f);
    }
    // True when the scaler could not run.
    bool Draw() {
        m_renderer.BeginScene();
        m_renderer.SetRenderTarget(m_source.get());
        m_renderer.Clear();
        DrawLayers(m_scene, CMatrix2D());
        m_renderer.SetRenderTarget(nullptr);
        if (m_failed || m_renderer.ApplyImageScaling(m_output, m_source, m_chain, 0.5f)) return true;
        m_shown->Render(m_centring, 1.0f);
        m_shown->ClearChangeFlags();
        m_scene.fence->Wait();
        return false;
    }

private:
    SScene& m_scene;
    CGpuRenderer& m_renderer;
    std::shared_ptr<ISurface> m_source, m_output;
    std::shared_ptr<ILayer> m_shown;
    CMatrix2D m_centring;
    std::vector<std::shared_ptr<ISurface>> m_chain;
    bool m_failed = false;
};

// Both frames in turn, so that a busy machine slows both alike; each timed
// on its own. "ratio" is the goal's figure.
void BM_ScaledAgainstStretched(benchmark::State& state) {
    SScene scene;
    if (!MakeScene(scene)) return state.SkipWithError("no GPU renderer");
    CScaledFrame scaled(scene);
    StretchedFrame(scene);  // uploads the images and compiles the programs
    if (scaled.Draw()) return state.SkipWithError("no image scaling");
    double stretchedMs = 0, scaledMs = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        StretchedFrame(scene);
        stretchedMs += MillisecondsSince(start);
        start = Clock::now();
        (void)scaled.Draw();
        scaledMs += MillisecondsSince(start);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["stretched_ms"] = stretchedMs / frames;
    state.counters["scaled_ms"] = scaledMs / frames;
    state.counters["ratio"] = scaledMs / stretchedMs;
    state.counters["cores"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_ScaledAgainstStretched)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
}  // namespace velmora
