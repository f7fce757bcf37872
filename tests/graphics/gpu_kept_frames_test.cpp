// The GPU renderer's frames in a back buffer that keeps its picture, on the
// recording device: what a frame clears and draws again, in how many calls,
// and when it must be drawn whole.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/fake_gpu_renderer.h"
#include "graphics/gpu_layer.h"

namespace velmora {
namespace {

using namespace platform;

class GpuKeptFrames : public ::testing::Test {
protected:
    struct SPlaced {
        std::shared_ptr<CGpuLayer> layer;
        float x, y;
    };

    void SetUp() override { ASSERT_FALSE(m_renderer->Start()); }

    std::shared_ptr<ISurface> Image(int width, int height, uint32_t value) {
        std::shared_ptr<ISurface> surface = m_renderer->CreateSurface();
        EXPECT_FALSE(surface->Create(width, height, kFormatAlpha, 0));
        surface->Fill(value);
        return surface;
    }

    std::shared_ptr<CGpuLayer> Layer(const std::shared_ptr<ISurface>& surface, const FloatRect& clip = FloatRect()) {
        auto layer = std::dynamic_pointer_cast<CGpuLayer>(m_renderer->CreateLayer());
        layer->SetSurface(surface);
        layer->SetClipRect(clip);
        return layer;
    }

    // One frame of the layers, as the stage draws it, and presented; whether
    // it was drawn in part. The steps it took on the device are in m_steps.
    bool Frame(const std::vector<SPlaced>& scene) {
        CFakeContext& context = *m_renderer->m_context;
        context.m_steps.clear();
        context.m_clearedRects.clear();
        m_renderer->BeginScene();
        m_renderer->SetRenderTarget(nullptr);
        m_renderer->BeginFrame(false);
        for (const SPlaced& placed : scene) {
            CMatrix2D at;
            at.Translate(placed.x, placed.y);
            placed.layer->Draw(at, 1.0f, 0);
        }
        const bool inPart = m_renderer->EndFrame();
        m_renderer->Present();
        m_steps = context.m_steps;
        return inPart;
    }

    template <class Rect>
    static std::string Text(const std::vector<Rect>& rects) {
        std::string text;
        for (const Rect& r : rects) {
            text += std::to_string(r.left) + "," + std::to_string(r.top) + " to " + std::to_string(r.right) + "," +
                    std::to_string(r.bottom) + " ";
        }
        return text;
    }
    std::string Cleared() const { return Text(m_renderer->m_context->m_clearedRects); }
    // What the last present told the swap chain had changed; nothing: the whole buffer.
    std::string Presented() const { return Text(m_renderer->m_swapChain->m_dirtyRects); }

    const std::shared_ptr<CFakeGpuRenderer> m_renderer = std::make_shared<CFakeGpuRenderer>(64, 48, 0xB000);
    std::string m_steps;
};

// A background, a line of eight glyphs from one atlas page and a click-wait
// glyph: the line is one call, and a change of the click-wait glyph's
// picture clears and draws only around it (its pixels and one more on each
// side), the background under it included; the present says so.
TEST_F(GpuKeptFrames, OnlyTheAreaOfAChangeIsDrawnAgainAndATextLineIsOneCall) {
    std::vector<SPlaced> scene{{Layer(Image(64, 48, 0xFF102030)), 0, 0}};
    const std::shared_ptr<ISurface> atlas = Image(32, 8, 0xFFFFFFFF);
    for (int i = 0; i < 8; ++i) scene.push_back({Layer(atlas, FloatRect(4.0f * i, 0, 4, 8)), 10.0f + 5 * i, 30});
    const std::shared_ptr<CGpuLayer> glyph = Layer(Image(8, 8, 0xFFF0F0F0));
    scene.push_back({glyph, 50, 5});

    EXPECT_FALSE(Frame(scene));
    EXPECT_EQ(m_steps, "upload upload upload clear draw draw draw ");
    EXPECT_EQ(Cleared(), "0,0 to 64,48 ");
    EXPECT_EQ(Presented(), "");

    EXPECT_TRUE(Frame(scene));
    EXPECT_EQ(m_steps, "") << "nothing changed, nothing is drawn";
    EXPECT_EQ(Presented(), "0,0 to 0,0 ");

    glyph->SetSurface(Image(8, 8, 0xFF606060));
    EXPECT_TRUE(Frame(scene));
    EXPECT_EQ(m_steps, "upload clear draw draw ");
    EXPECT_EQ(Cleared(), "49,4 to 59,14 ");
    EXPECT_EQ(Presented(), "49,4 to 59,14 ");
}

// Whatever leaves the back buffer with something other than the last frame's
// picture makes the next frame whole.
TEST_F(GpuKeptFrames, TheFrameAfterAnythingElseTouchedTheBackBufferIsWhole) {
    const struct {
        const char* what;
        std::function<void(CFakeGpuRenderer&)> act;
    } kCases[] = {
        {"nothing", [](CFakeGpuRenderer&) {}},
        {"a lost device", [](CFakeGpuRenderer& r) {
             r.m_swapChain->m_presentResults = {DXGI_ERROR_DEVICE_REMOVED};
             testing::internal::CaptureStderr();
             r.Present();
             testing::internal::GetCapturedStderr();
         }},
        {"a resize", [](CFakeGpuRenderer& r) { EXPECT_FALSE(r.Resize(nullptr, 0, false)); }},
        {"a layer drawn outside a frame", [this](CFakeGpuRenderer& r) {
             r.SetRenderTarget(nullptr);
             Layer(Image(4, 4, 0xFFFFFFFF))->Draw(CMatrix2D(), 1.0f, 0);
             r.Present();
         }},
        {"a clear outside a frame", [](CFakeGpuRenderer& r) {
             r.SetRenderTarget(nullptr);
             r.Clear();
         }},
    };
    const std::vector<SPlaced> scene{{Layer(Image(64, 48, 0xFF102030)), 0, 0}, {Layer(Image(8, 8, 0xFFFFFFFF)), 5, 5}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Frame(scene);
        c.act(*m_renderer);
        const bool nothing = std::string(c.what) == "nothing";
        EXPECT_EQ(Frame(scene), nothing);
        EXPECT_EQ(Cleared(), nothing ? "" : "0,0 to 64,48 ");
        EXPECT_EQ(Presented(), nothing ? "0,0 to 0,0 " : "") << "the whole buffer is presented";
    }
}

// Two layers show one image, which changes between their draws (a colour key
// applied, a movie's next picture): the first is drawn with the picture it
// read, before the new one is uploaded, and so the frame is drawn whole.
TEST_F(GpuKeptFrames, AFrameWhoseQuadReadATextureThatIsThenWrittenIsDrawnWholeInOrder) {
    const std::shared_ptr<ISurface> shared = Image(8, 8, 0xFFFFFFFF);
    const std::shared_ptr<CGpuLayer> first = Layer(shared), second = Layer(shared);
    Frame({{first, 0, 0}, {second, 20, 0}});

    m_renderer->m_context->m_steps.clear();
    m_renderer->m_context->m_clearedRects.clear();
    m_renderer->BeginScene();
    m_renderer->SetRenderTarget(nullptr);
    m_renderer->BeginFrame(false);
    first->Draw(CMatrix2D(), 1.0f, 0);
    shared->Fill(0xFF000000);
    shared->MarkDirty();
    CMatrix2D right;
    right.Translate(20, 0);
    second->Draw(right, 1.0f, 0);
    EXPECT_FALSE(m_renderer->EndFrame());
    EXPECT_EQ(m_renderer->m_context->m_steps, "clear draw upload draw ");
    EXPECT_EQ(Cleared(), "0,0 to 64,48 ");
}

}  // namespace
}  // namespace velmora
