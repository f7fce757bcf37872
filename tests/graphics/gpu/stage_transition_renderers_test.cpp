// The stage's transitions on the software and the GPU renderer, read back
// from the presented frame: a back page on which nothing draws shows as an
// empty page, never as the picture an earlier transition left in the
// transition layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "stage/stage.h"
#include "graphics/velmora_layer.h"
#include "gpu_fixture.h"

namespace velmora {
namespace {

constexpr uint32_t kBackgroundGreen = 0xFF00FF00u, kSquareBlue = 0xFF0000FFu;

class StageTransitionOnBothRenderers : public CStageOnBothRenderersFixture {
protected:
    // A script layer showing a width x height image of one colour at (x, y).
    std::shared_ptr<CVelmoraLayer> Square(int width, int height, uint32_t colour, float x = 0.0f, float y = 0.0f) {
        std::shared_ptr<ISurface> surface = m_renderer->CreateSurface();
        EXPECT_FALSE(surface->Create(width, height, kFormatOpaque, 0));
        surface->Fill(colour);
        surface->MarkDirty();
        return ShowingLayer(*m_stage, surface, x, y);
    }

    std::shared_ptr<CSurface> Frame() { return StageFrame(*m_stage); }

    // A cross-fade shown at full alpha for one frame; the frame.
    std::shared_ptr<CSurface> FadedIn() {
        m_stage->SetTransitionMode(CStage::kCrossFade);
        m_stage->GetTransitionLayer()->SetAlpha(1.0f);
        return Frame();
    }

    // Every channel within 2 of the expected 0xRRGGBB.
    static void ExpectPixel(const CSurface& frame, int x, int y, uint32_t expected) {
        const uint32_t pixel = const_cast<CSurface&>(frame).GetPixel(IntPoint(x, y));
        int difference = 0;
        for (int shift : {16, 8, 0}) {
            const int a = static_cast<int>(pixel >> shift & 0xFF), b = static_cast<int>(expected >> shift & 0xFF);
            difference = std::max(difference, std::abs(a - b));
        }
        EXPECT_LE(difference, 2) << "at " << x << ", " << y << ": " << std::hex << (pixel & 0xFFFFFF) << " for "
                                 << (expected & 0xFFFFFF);
    }

    // What a fully faded-in empty page shows over a current page of that colour:
    // the cleared transition image is transparent to the GPU renderer, which
    // blends by the image's alpha, and black to the software one, which copies
    // an opaque image as it is.
    uint32_t EmptyPageOver(uint32_t current) const {
        return GetParam() == ERendererKind::kGpu ? current & 0xFFFFFFu : 0u;
    }
};

// A blue square comes in with one transition and goes with a flip; a second
// transition to a page on which nothing draws must not bring it back.
TEST_P(StageTransitionOnBothRenderers, ABackPageWhereNothingDrawsShowsNoEarlierTransitionsPicture) {
    const struct {
        const char* name;
        bool hidden;  // the layers are there but hidden, else there are none
    } kCases[] = {{"no layer", false}, {"every layer hidden", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CVelmoraLayer& root = *m_stage->GetRootLayer();
        root.SetChild("bg", Square(kSize, kSize, kBackgroundGreen));
        root.Flip();
        Frame();

        root.SetChild("fg", Square(20, 20, kSquareBlue));  // onto the back page
        auto frame = FadedIn();
        ExpectPixel(*frame, 5, 5, kSquareBlue);
        ExpectPixel(*frame, 40, 40, kBackgroundGreen);
        m_stage->Invalidate();
        root.SetChild("fg", nullptr);
        m_stage->Invalidate();  // an immediate flip: green alone again
        ExpectPixel(*Frame(), 5, 5, kBackgroundGreen);

        if (c.hidden) {
            std::shared_ptr<CVelmoraLayer> hidden = Square(kSize, kSize, kSquareBlue);
            hidden->SetVisible(false);
            root.SetChild("bg", hidden);
        } else {
            root.SetChild("bg", nullptr);
        }
        frame = FadedIn();
        ExpectPixel(*frame, 5, 5, EmptyPageOver(kBackgroundGreen));
        ExpectPixel(*frame, 40, 40, EmptyPageOver(kBackgroundGreen));
        m_stage->Invalidate();
        root.SetChild("bg", nullptr);
        m_stage->Invalidate();
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, StageTransitionOnBothRenderers,
                         ::testing::Values(ERendererKind::kSoftware, ERendererKind::kGpu));

}  // namespace
}  // namespace velmora
