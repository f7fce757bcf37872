// Compositing a 1920 x 1080 scene of 8 full-screen layers with alpha per
// frame: the software renderer's layers against pixman doing the same "over"
// operations on the same images, in the same run. Goal: at least half of
// pixman's frames per second (the ratio counter).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include "display/layer.h"
#include "graphics/gdi_renderer.h"
#include "graphics/surface.h"

namespace velmora {
namespace {

constexpr int kWidth = 1920, kHeight = 1080, kLayers = 8;

// The scene, made once: straight-alpha images for the engine, premultiplied
// copies of them for pixman (its format), and a back buffer for each.
class Scene {
public:
    Scene() {
        (void)m_backBuffer.Create(kWidth, kHeight, kFormatOpaque, 0);
        m_backBuffer.Fill(0xFF336699u);
        m_renderer->SetRenderTarget(&m_backBuffer);
        m_pixmanBuffer.assign(static_cast<size_t>(kWidth) * kHeight, 0xFF336699u);
        m_pixmanTarget = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, m_pixmanBuffer.data(), kWidth * 4);
        std::mt19937 random(2024);
        for (int i = 0; i < kLayers; ++i) {
            auto image = std::make_shared<CSurface>();
            (void)image->Create(kWidth, kHeight, kFormatAlpha, 0);
            std::vector<uint32_t>& premultiplied = m_premultiplied.emplace_back(static_cast<size_t>(kWidth) * kHeight);
            for (int y = 0; y < kHeight; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(image->GetRow(y));
                for (int x = 0; x < kWidth; ++x) {
                    const uint32_t pixel = random();  // colour and alpha of every pixel differ
                    row[x] = pixel;
                    premultiplied[static_cast<size_t>(y) * kWidth + x] = Premultiply(pixel);
                }
            }
            auto layer = m_renderer->CreateLayer();
            layer->SetSurface(image);
            m_layers.push_back(layer);
            m_pixmanSources.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                                               premultiplied.data(), kWidth * 4));
        }
    }
    ~Scene() {
        for (pixman_image_t* source : m_pixmanSources) pixman_image_unref(source);
        pixman_image_unref(m_pixmanTarget);
    }

    void EngineFrame() {
        for (auto& layer : m_layers) {
            layer->Render(CMatrix2D(), 1.0f);
            layer->ClearChangeFlags();
        }
        benchmark::DoNotOptimize(m_backBuffer.GetRow(0));
    }
    void PixmanFrame() {
        for (pixman_image_t* source : m_pixmanSources) {
            pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, m_pixmanTarget, 0, 0, 0, 0, 0, 0, kWidth,
                                     kHeight);
        }
        benchmark::DoNotOptimize(m_pixmanBuffer.data());
    }

private:
    static uint32_t Premultiply(uint32_t pixel) {
        const uint32_t a = pixel >> 24;
        uint32_t out = a << 24;
        for (int shift = 0; shift < 24; shift += 8) out |= ((pixel >> shift & 255) * a / 255) << shift;
        return out;
    }

    std::shared_ptr<CGdiRenderer> m_renderer = std::make_shared<CGdiRenderer>();
    CSurface m_backBuffer;
    std::vector<std::shared_ptr<ILayer>> m_layers;
    std::vector<uint32_t> m_pixmanBuffer;
    std::vector<std::vector<uint32_t>> m_premultiplied;
    pixman_image_t* m_pixmanTarget = nullptr;
    std::vector<pixman_image_t*> m_pixmanSources;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_SoftwareRendererFrame(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) scene.EngineFrame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoftwareRendererFrame)->Unit(benchmark::kMillisecond);

void BM_PixmanFrame(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) scene.PixmanFrame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PixmanFrame)->Unit(benchmark::kMillisecond);

// Both, frame after frame, so that they meet the same machine state; ratio =
// the engine's frames per second over pixman's. Processor time, not wall
// time: a busy machine then slows neither side by more than the other.
void BM_SoftwareRendererToPixman(benchmark::State& state) {
    Scene& scene = TheScene();
    std::clock_t engine = 0, pixman = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        scene.EngineFrame();
        const std::clock_t middle = std::clock();
        scene.PixmanFrame();
        engine += middle - start;
        pixman += std::clock() - middle;
    }
    const double frames = static_cast<double>(state.iterations());
    const double engineSeconds = static_cast<double>(engine) / CLOCKS_PER_SEC;
    const double pixmanSeconds = static_cast<double>(pixman) / CLOCKS_PER_SEC;
    state.counters["engine_fps"] = frames / engineSeconds;
    state.counters["pixman_fps"] = frames / pixmanSeconds;
    state.counters["ratio"] = pixmanSeconds / engineSeconds;
}
BENCHMARK(BM_SoftwareRendererToPixman)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace velmora
