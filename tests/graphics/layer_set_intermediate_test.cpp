// Containers composed into one image on the software renderer, read back as
// pixels: the group's alpha and mode act on the composed picture, the mask and
// clip cut it, and an image no child drew into is transparent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "display/layer_set.h"
#include "graphics/gdi_renderer.h"
#include "graphics/surface.h"

namespace velmora {
namespace {

constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

// A software renderer drawing into an opaque 100 x 100 screen.
class IntermediatePixelsTest : public testing::Test {
protected:
    void SetUp() override {
        if (m_screen.Create(100, 100, kFormatOpaque, 0)) std::abort();
        m_screen.Fill(kBlack);
        m_renderer->SetRenderTarget(&m_screen);
    }

    // A single-layer set showing a surface of one colour.
    std::shared_ptr<CLayerSet> MakeImage(int width, int height, uint32_t color, float x = 0.0f) {
        auto surface = std::make_shared<CSurface>();
        if (surface->Create(width, height, kFormatAlpha, 0)) std::abort();
        surface->Fill(color);
        return MakeImage(surface, x);
    }
    std::shared_ptr<CLayerSet> MakeImage(const std::shared_ptr<ISurface>& surface, float x) {
        auto layer = m_renderer->CreateLayer();
        layer->SetSurface(surface);
        auto set = std::make_shared<CLayerSet>(m_renderer, layer);
        set->SetX(x);
        return set;
    }

    // A red square at 0 and a blue one at 10 over it, 20 x 20 each.
    std::shared_ptr<CLayerSet> MakeOverlappingGroup(bool intermediate) {
        auto group = std::make_shared<CLayerSet>(m_renderer);
        group->SetChild("1", MakeImage(20, 20, kRed));
        group->SetChild("2", MakeImage(20, 20, kBlue, 10.0f));
        group->Flip();
        group->SetIntermediateRender(intermediate);
        return group;
    }

    void Frame(CLayerSet& group) {
        group.Update(CMatrix2D(), 1.0f);
        group.Render(CMatrix2D(), 1.0f);
        group.ClearChangeFlags();
    }

    uint32_t ScreenAt(int x, int y) { return m_screen.GetPixel(IntPoint(x, y)); }

    // What the renderer makes of one layer of a colour drawn straight over a background.
    uint32_t Drawn(uint32_t color, float alpha, uint32_t background = kBlack) {
        CSurface target;
        if (target.Create(1, 1, kFormatOpaque, 0)) std::abort();
        target.Fill(background);
        m_renderer->SetRenderTarget(&target);
        MakeImage(1, 1, color)->Render(CMatrix2D(), alpha);
        m_renderer->SetRenderTarget(&m_screen);
        return target.GetPixel(IntPoint(0, 0));
    }

    std::shared_ptr<CGdiRenderer> m_renderer = std::make_shared<CGdiRenderer>();
    CSurface m_screen;
};

// Without the image the red square shows through the blue one in the overlap.
TEST_F(IntermediatePixelsTest, AGroupAtHalfAlphaShowsOnlyTheTopChildInTheOverlap) {
    const uint32_t halfRed = Drawn(kRed, 0.5f), halfBlue = Drawn(kBlue, 0.5f);
    auto group = MakeOverlappingGroup(true);
    group->SetAlpha(0.5f);
    Frame(*group);
    EXPECT_EQ(ScreenAt(5, 5), halfRed);
    EXPECT_EQ(ScreenAt(15, 5), halfBlue);
    EXPECT_EQ(ScreenAt(25, 5), halfBlue);
    EXPECT_EQ(ScreenAt(35, 5), kBlack);

    m_screen.Fill(kBlack);
    auto plain = MakeOverlappingGroup(false);
    plain->SetAlpha(0.5f);
    Frame(*plain);
    EXPECT_EQ(ScreenAt(15, 5), Drawn(kBlue, 0.5f, halfRed));  // one by one
}

TEST_F(IntermediatePixelsTest, AddModeAddsTheComposedImage) {
    m_screen.Fill(0xFF404040u);
    auto group = MakeOverlappingGroup(true);
    group->SetLayerMode(kLayerAdd);
    Frame(*group);
    EXPECT_EQ(ScreenAt(5, 5), 0xFFFF4040u);
    EXPECT_EQ(ScreenAt(15, 5), 0xFF4040FFu);  // the red below is not in the composed image
    EXPECT_EQ(ScreenAt(35, 5), 0xFF404040u);
}

// No child draws into the image: neither uninitialised memory nor the last picture shows.
TEST_F(IntermediatePixelsTest, AGroupWhoseChildrenAllHideIsTransparent) {
    auto group = MakeOverlappingGroup(true);
    Frame(*group);
    ASSERT_EQ(ScreenAt(5, 5), Drawn(kRed, 1.0f));
    for (const char* name : {"1", "2"}) group->FindLayer(name)->SetVisible(false);
    m_screen.Fill(kBlack);
    Frame(*group);  // the kept surface
    EXPECT_EQ(ScreenAt(5, 5), kBlack);
    EXPECT_EQ(ScreenAt(15, 5), kBlack);

    auto fresh = MakeOverlappingGroup(true);  // a new surface
    for (const char* name : {"1", "2"}) fresh->FindLayer(name)->SetVisible(false);
    Frame(*fresh);
    for (int x = 0; x < 30; x += 3) EXPECT_EQ(ScreenAt(x, 7), kBlack) << x;
}

TEST_F(IntermediatePixelsTest, AMaskSizesAndCutsTheImage) {
    auto group = std::make_shared<CLayerSet>(m_renderer);
    group->SetChild("1", MakeImage(100, 100, 0xFFFFFFFFu, 0.0f));
    group->Flip();
    auto mask = std::make_shared<CSurface>();
    ASSERT_FALSE(mask->Create(64, 32, kFormat8Bit, 0));
    mask->Fill(0xFF);
    group->SetMask(mask);
    group->SetIntermediateRender(true);
    Frame(*group);
    const uint32_t white = Drawn(0xFFFFFFFFu, 1.0f);
    EXPECT_EQ(ScreenAt(0, 0), white);
    EXPECT_EQ(ScreenAt(63, 31), white);
    EXPECT_EQ(ScreenAt(64, 5), kBlack);
    EXPECT_EQ(ScreenAt(5, 32), kBlack);
}

// A clip of 30.5 x 40 at (10, 20) holds the children's area from (10, 20), shown at the origin.
TEST_F(IntermediatePixelsTest, AClipChoosesThePartOfTheChildren) {
    auto coordinates = std::make_shared<CSurface>();
    ASSERT_FALSE(coordinates->Create(100, 100, kFormatAlpha, 0));
    for (int y = 0; y < 100; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(coordinates->GetRow(y));
        for (int x = 0; x < 100; ++x) row[x] = 0xFF000000u | x << 8 | y;
    }
    auto group = std::make_shared<CLayerSet>(m_renderer);
    group->SetChild("1", MakeImage(coordinates, 0.0f));
    group->Flip();
    group->SetClipRect(FloatRect(10.0f, 20.0f, 30.5f, 40.0f));
    group->SetIntermediateRender(true);
    Frame(*group);
    ASSERT_EQ(group->GetSurface()->GetWidth(), 31);
    EXPECT_EQ(ScreenAt(5, 40), kBlack);

    // The same part of the child drawn straight, moved to the origin.
    CSurface screen;
    ASSERT_FALSE(screen.Create(100, 100, kFormatOpaque, 0));
    screen.Fill(kBlack);
    m_renderer->SetRenderTarget(&screen);
    MakeImage(coordinates, -10.0f)->Render(CMatrix2D(1, 0, 0, 0, 1, -20), 1.0f);
    for (int y = 0; y < 40; y += 3) {
        for (int x = 0; x < 30; x += 3) {
            ASSERT_EQ(ScreenAt(x, y), screen.GetPixel(IntPoint(x, y))) << x << "," << y;
        }
    }
}

// The back page is composed into its own image, so a transition shows the old and the new group.
TEST_F(IntermediatePixelsTest, ATransitionShowsBothImages) {
    auto group = std::make_shared<CLayerSet>(m_renderer);
    group->SetChild("1", MakeImage(20, 20, kRed));
    group->Flip();
    group->SetIntermediateRender(true);
    Frame(*group);
    group->SetChild("1", MakeImage(20, 20, kBlue));

    CSurface backTarget;
    ASSERT_FALSE(backTarget.Create(100, 100, kFormatOpaque, 0));
    backTarget.Fill(kBlack);
    m_renderer->SetRenderTarget(&backTarget);
    group->RenderBackPage(CMatrix2D(), 1.0f);
    m_renderer->SetRenderTarget(&m_screen);
    m_screen.Fill(kBlack);
    group->Render(CMatrix2D(), 1.0f);

    EXPECT_EQ(backTarget.GetPixel(IntPoint(5, 5)), Drawn(kBlue, 1.0f));
    EXPECT_EQ(ScreenAt(5, 5), Drawn(kRed, 1.0f));
    group->ClearChangeFlags();
    group->Flip();
    m_screen.Fill(kBlack);
    Frame(*group);
    EXPECT_EQ(ScreenAt(5, 5), Drawn(kBlue, 1.0f));
}

}  // namespace
}  // namespace velmora
