// Containers composed into one image, the same scenes on the software and the
// GPU renderer, read back from the presented frame: the group's alpha, mode,
// mask and clip act on the composed picture, an image no child drew into is
// transparent, and a transition shows the old and the new image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "display/layer_set.h"
#include "gpu_fixture.h"

namespace velmora {
namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGrey = 0x404040u;  // the background where one is drawn, 0xRRGGBB

int ChannelOf(uint32_t colour, int shift) { return static_cast<int>(colour >> shift & 0xFF); }

// 0xRRGGBB of a colour drawn at an alpha over what is below, "over" per channel.
uint32_t Over(uint32_t colour, double alpha, uint32_t below = 0) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const double c = ChannelOf(colour, shift) * alpha + ChannelOf(below, shift) * (1.0 - alpha);
        out |= static_cast<uint32_t>(std::lround(c)) << shift;
    }
    return out;
}

uint32_t Added(uint32_t colour, uint32_t below) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        out |= static_cast<uint32_t>(std::min(255, ChannelOf(colour, shift) + ChannelOf(below, shift))) << shift;
    }
    return out;
}

class IntermediateOnBothRenderers : public CBothRenderersFixture {
protected:
    // A width x height image of one 0xAARRGGBB value (one byte for format 0).
    std::shared_ptr<ISurface> Image(int width, int height, int format, uint32_t value) {
        std::shared_ptr<ISurface> surface = m_renderer->CreateSurface();
        EXPECT_FALSE(surface->Create(width, height, format, 0));
        surface->Fill(value);
        surface->MarkDirty();
        return surface;
    }

    std::shared_ptr<CLayerSet> ImageSet(const std::shared_ptr<ISurface>& surface, float x = 0.0f) {
        std::shared_ptr<ILayer> layer = m_renderer->CreateLayer();
        layer->SetSurface(surface);
        auto set = std::make_shared<CLayerSet>(m_renderer, layer);
        set->SetX(x);
        return set;
    }

    // A red square at 0 and a blue one at 10 over it, 20 x 20 each.
    std::shared_ptr<CLayerSet> OverlappingGroup(bool intermediate) {
        auto group = std::make_shared<CLayerSet>(m_renderer);
        group->SetChild("1", ImageSet(Image(20, 20, kFormatAlpha, kRed)));
        group->SetChild("2", ImageSet(Image(20, 20, kFormatAlpha, kBlue), 10.0f));
        group->Flip();
        group->SetIntermediateRender(intermediate);
        return group;
    }

    // One frame as the stage draws it, over a cleared screen or a grey one; the presented frame.
    std::shared_ptr<CSurface> Frame(const std::vector<CLayerSet*>& sets, bool greyBackground = false) {
        (void)m_renderer->BeginScene();
        m_renderer->Clear();
        if (greyBackground) {
            if (!m_background) m_background = ImageSet(Image(kSize, kSize, kFormatOpaque, 0xFF000000u | kGrey));
            m_background->Render(CMatrix2D(), 1.0f);
        }
        for (CLayerSet* set : sets) {
            set->Update(CMatrix2D(), 1.0f);
            set->Render(CMatrix2D(), 1.0f);
            set->ClearChangeFlags();
        }
        return PresentAndCapture(*m_renderer);
    }

    // Every channel within 2 of the expected 0xRRGGBB: the two renderers round differently.
    static void ExpectPixel(const CSurface& frame, int x, int y, uint32_t expected) {
        const uint32_t pixel = const_cast<CSurface&>(frame).GetPixel(IntPoint(x, y));
        int difference = 0;
        for (int shift : {16, 8, 0}) {
            difference = std::max(difference, std::abs(ChannelOf(pixel, shift) - ChannelOf(expected, shift)));
        }
        EXPECT_LE(difference, 2) << "at " << x << ", " << y << ": " << std::hex << (pixel & 0xFFFFFF) << " for "
                                 << (expected & 0xFFFFFF);
    }

    std::shared_ptr<CLayerSet> m_background;
};

// Without the image the red square shows through the blue one in the overlap.
TEST_P(IntermediateOnBothRenderers, AGroupAtHalfAlphaShowsOnlyTheTopChildInTheOverlap) {
    auto group = OverlappingGroup(true);
    group->SetAlpha(0.5f);
    auto frame = Frame({group.get()});
    ExpectPixel(*frame, 5, 5, Over(kRed, 0.5));
    ExpectPixel(*frame, 15, 5, Over(kBlue, 0.5));
    ExpectPixel(*frame, 25, 5, Over(kBlue, 0.5));
    ExpectPixel(*frame, 35, 5, 0);

    auto plain = OverlappingGroup(false);
    plain->SetAlpha(0.5f);
    ExpectPixel(*Frame({plain.get()}), 15, 5, Over(kBlue, 0.5, Over(kRed, 0.5)));  // one by one
}

// The inner group's image goes into the outer one's, whose target and first draw come back after it.
TEST_P(IntermediateOnBothRenderers, AGroupInsideAGroupComposesIntoItsParentsImage) {
    auto outer = std::make_shared<CLayerSet>(m_renderer);
    outer->SetChild("1", OverlappingGroup(true));
    outer->SetChild("2", ImageSet(Image(20, 20, kFormatAlpha, 0xFF00FF00u), 30.0f));
    outer->Flip();
    outer->SetIntermediateRender(true);
    outer->SetAlpha(0.5f);
    auto frame = Frame({outer.get()});
    ExpectPixel(*frame, 5, 5, Over(kRed, 0.5));
    ExpectPixel(*frame, 15, 5, Over(kBlue, 0.5));
    ExpectPixel(*frame, 35, 5, Over(0xFF00FF00u, 0.5));
    ExpectPixel(*frame, 55, 5, 0);
}

TEST_P(IntermediateOnBothRenderers, AddModeAddsTheComposedImage) {
    auto group = OverlappingGroup(true);
    group->SetLayerMode(kLayerAdd);
    auto frame = Frame({group.get()}, true);
    ExpectPixel(*frame, 5, 5, Added(kRed, kGrey));
    ExpectPixel(*frame, 15, 5, Added(kBlue, kGrey));  // the red below is not in the composed image
    ExpectPixel(*frame, 35, 5, kGrey);
}

// Neither the last picture of a kept image nor the memory of a new one shows.
TEST_P(IntermediateOnBothRenderers, AnImageNoChildDrewIntoIsTransparent) {
    auto group = OverlappingGroup(true);
    ExpectPixel(*Frame({group.get()}, true), 5, 5, kRed);
    for (const char* name : {"1", "2"}) group->FindLayer(name)->SetVisible(false);
    auto kept = Frame({group.get()}, true);
    for (int x = 0; x < 30; x += 3) ExpectPixel(*kept, x, 7, kGrey);

    auto fresh = OverlappingGroup(true);
    fresh->FindLayer("1")->SetVisible(false);
    fresh->FindLayer("2")->SetAlpha(0.0f);
    auto made = Frame({fresh.get()}, true);
    for (int x = 0; x < 30; x += 3) ExpectPixel(*made, x, 7, kGrey);
}

// A mask of 48 x 24 with columns of 0xFF, 0x80 and 0: the image is the mask's size, its values cut it.
TEST_P(IntermediateOnBothRenderers, AMaskSizesAndCutsTheImage) {
    auto group = std::make_shared<CLayerSet>(m_renderer);
    group->SetChild("1", ImageSet(Image(kSize, kSize, kFormatAlpha, kWhite)));
    group->Flip();
    std::shared_ptr<ISurface> mask = Image(48, 24, kFormat8Bit, 0);
    for (int y = 0; y < 24; ++y) std::fill_n(mask->GetRow(y), 16, 0xFF), std::fill_n(mask->GetRow(y) + 16, 16, 0x80);
    mask->MarkDirty();
    group->SetMask(mask);
    group->SetIntermediateRender(true);
    auto frame = Frame({group.get()});
    ASSERT_EQ(group->GetSurface()->GetWidth(), 48);
    ASSERT_EQ(group->GetSurface()->GetHeight(), 24);
    const struct { int x, y; uint32_t expected; } kProbes[] = {
        {0, 0, kWhite}, {15, 23, kWhite}, {20, 5, Over(kWhite, 128 / 255.0)}, {40, 5, 0}, {50, 5, 0}, {5, 26, 0},
    };
    for (const auto& p : kProbes) ExpectPixel(*frame, p.x, p.y, p.expected);
}

// A clip of 30.5 x 40 at (10, 20) holds the children's area from (10, 20), shown at the origin.
TEST_P(IntermediateOnBothRenderers, AClipChoosesThePartOfTheChildren) {
    std::shared_ptr<ISurface> coordinates = Image(kSize, kSize, kFormatAlpha, 0);
    for (int y = 0; y < kSize; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(coordinates->GetRow(y));
        for (int x = 0; x < kSize; ++x) row[x] = 0xFF000000u | x << 8 | y;
    }
    coordinates->MarkDirty();
    auto group = std::make_shared<CLayerSet>(m_renderer);
    group->SetChild("1", ImageSet(coordinates));
    group->Flip();
    group->SetClipRect(FloatRect(10.0f, 20.0f, 30.5f, 40.0f));
    group->SetIntermediateRender(true);
    auto frame = Frame({group.get()});
    ASSERT_EQ(group->GetSurface()->GetWidth(), 31);
    ASSERT_EQ(group->GetSurface()->GetHeight(), 40);
    for (int y = 0; y < 40; y += 3) {
        for (int x = 0; x < 30; x += 3) ExpectPixel(*frame, x, y, uint32_t(x + 10) << 8 | uint32_t(y + 20));
    }
    ExpectPixel(*frame, 33, 5, 0);
    ExpectPixel(*frame, 5, 42, 0);
}

// The container's filters and shader reach its image on every draw: the overlap shows the top child changed.
TEST_P(IntermediateOnBothRenderers, TheGroupsFiltersAndShaderActOnTheComposedImage) {
    if (GetParam() == ERendererKind::kSoftware) GTEST_SKIP() << "the software renderer draws neither filters nor shaders";
    ASSERT_EQ(m_renderer->CompileShader("swap", ImageShaderText("fore.bgra")), "");
    constexpr uint32_t kMultiply = 0x80C040;
    const auto channels = [](uint32_t colour, const std::function<double(double, int)>& f) {
        uint32_t out = 0;
        for (int shift : {16, 8, 0}) {
            out |= static_cast<uint32_t>(std::lround(255.0 * f(ChannelOf(colour, shift) / 255.0, shift))) << shift;
        }
        return out;
    };
    const auto grey = [&](uint32_t c) {
        const double g = 0.298912 * ChannelOf(c, 16) + 0.586611 * ChannelOf(c, 8) + 0.114478 * ChannelOf(c, 0);
        return channels(0, [&](double, int) { return g / 255.0; });
    };
    const struct {
        const char* what;
        std::function<void(CLayerSet&)> set;
        std::function<uint32_t(uint32_t)> look;
    } kCases[] = {
        {"negative", [](CLayerSet& g) { g.SetNegative(true); }, [](uint32_t c) { return ~c & 0xFFFFFF; }},
        {"greyscale", [](CLayerSet& g) { g.SetGrayscale(true); }, grey},
        {"colour multiply", [&](CLayerSet& g) { g.SetColorMultiply(kMultiply); },
         [&](uint32_t c) {
             return channels(c, [&](double v, int shift) { return v * ChannelOf(kMultiply, shift) / 255.0; });
         }},
        {"shader", [](CLayerSet& g) { g.SetShader("swap"); },
         [](uint32_t c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto group = OverlappingGroup(true);
        Frame({group.get()});
        c.set(*group);
        auto frame = Frame({group.get()});
        ExpectPixel(*frame, 5, 5, c.look(kRed & 0xFFFFFF));
        ExpectPixel(*frame, 15, 5, c.look(kBlue & 0xFFFFFF));
        ExpectPixel(*frame, 35, 5, 0);
    }
}

// The back page is composed into its own image, so a transition shows the old and the new group.
TEST_P(IntermediateOnBothRenderers, ATransitionShowsBothImages) {
    auto group = std::make_shared<CLayerSet>(m_renderer);
    group->SetChild("1", ImageSet(Image(20, 20, kFormatAlpha, kRed)));
    group->Flip();
    group->SetIntermediateRender(true);
    ExpectPixel(*Frame({group.get()}), 5, 5, kRed);
    group->SetChild("1", ImageSet(Image(20, 20, kFormatAlpha, kBlue)));

    // The stage's way: the back page replaces what the transition surface held.
    std::shared_ptr<ISurface> backPage = m_renderer->CreateSurface();
    ASSERT_FALSE(backPage->Create(kSize, kSize, kFormatOpaque, kSurfaceRenderTarget));
    m_renderer->SetRenderTarget(backPage.get());
    m_renderer->SetRenderState(1);
    group->RenderBackPage(CMatrix2D(), 1.0f);
    m_renderer->SetRenderState(0);
    m_renderer->SetRenderTarget(nullptr);
    auto current = Frame({group.get()});
    ExpectPixel(*current, 5, 5, kRed);

    auto shown = Frame({ImageSet(backPage).get()});
    ExpectPixel(*shown, 5, 5, kBlue);
    ExpectPixel(*shown, 30, 5, 0);

    group->Flip();
    ExpectPixel(*Frame({group.get()}), 5, 5, kBlue);
}

// Each renderer keeps its own first draw into the image: the software one
// copies the first child as it is, the GPU clears and then blends it.
TEST_P(IntermediateOnBothRenderers, TheFirstChildIsCopiedInSoftwareAndBlendedOnTheGpu) {
    auto group = std::make_shared<CLayerSet>(m_renderer);
    auto child = ImageSet(Image(20, 20, kFormatAlpha, kRed));
    child->SetAlpha(0.5f);
    group->SetChild("1", child);
    group->Flip();
    group->SetIntermediateRender(true);
    ExpectPixel(*Frame({group.get()}), 5, 5, GetParam() == ERendererKind::kGpu ? Over(kRed, 0.5) : kRed);
}

INSTANTIATE_TEST_SUITE_P(, IntermediateOnBothRenderers, ::testing::Values(ERendererKind::kSoftware, ERendererKind::kGpu),
                         [](const ::testing::TestParamInfo<ERendererKind>& info) {
                             return std::string(info.param == ERendererKind::kGpu ? "Gpu" : "Software");
                         });

}  // namespace
}  // namespace velmora
