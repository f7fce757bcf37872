// The loader thread makes and fills GPU surfaces while the main thread makes
// layers; the main thread then uploads and draws what the loader made.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "gpu_fixture.h"

namespace velmora {
namespace {

using GpuSurfaceThreads = CGpuFixture;

TEST_F(GpuSurfaceThreads, SurfaceMadeOnTheLoaderThreadIsDrawnOnTheMainThread) {
    std::vector<std::shared_ptr<ISurface>> loaded;
    std::thread loader([&] {
        for (int i = 0; i < 8; ++i) {
            std::shared_ptr<ISurface> surface = m_renderer->CreateSurface();
            if (surface->Create(8, 8, kFormatAlpha, 0)) return;
            surface->Fill(0xFF000000u | uint32_t(i * 30) << 16);
            loaded.push_back(surface);
        }
    });
    std::vector<std::shared_ptr<ILayer>> layers;
    for (int i = 0; i < 8; ++i) layers.push_back(m_renderer->CreateLayer());  // registers callbacks meanwhile
    loader.join();
    ASSERT_EQ(loaded.size(), 8u);
    for (int i = 0; i < 8; ++i) Draw(*Layer(loaded[i]), float(i * 8), 0);
    auto frame = PresentAndCapture();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(frame->GetPixel(IntPoint(i * 8 + 3, 3)) & 0xFFFFFF, uint32_t(i * 30) << 16) << i;
}

}  // namespace
}  // namespace velmora
