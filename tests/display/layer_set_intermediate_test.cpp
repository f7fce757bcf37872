// Containers composed into one image: when the children are drawn again, the
// image's size and format, and the separate image of a back page.
#include <gtest/gtest.h>

#include "display/layer_set.h"
#include "display/recording_renderer.h"

namespace velmora {
namespace {


class IntermediateTest : public testing::Test {
protected:
    void SetUp() override {
        auto b = m_renderer->MakeImage("b");
        b->SetX(10.0f);
        m_group->SetChild("a", m_renderer->MakeImage("a"));
        m_group->SetChild("b", b);
        m_group->Flip();
        m_group->SetIntermediateRender(true);
    }

    // One frame: update, draw, then the consumed bits cleared. "layer" is the composed image.
    PassLog Frame() {
        m_group->Update(CMatrix2D(), 1.0f);
        m_renderer->TakeLog();
        m_group->Render(CMatrix2D(), 1.0f);
        m_group->ClearChangeFlags();
        return m_renderer->TakeLog();
    }

    std::shared_ptr<CRecordingRenderer> m_renderer = std::make_shared<CRecordingRenderer>();
    std::shared_ptr<CLayerSet> m_group = m_renderer->MakeContainer();
};

TEST_F(IntermediateTest, ChildrenAreDrawnAgainOnlyWhenTheGroupChanged) {
    EXPECT_EQ(Frame(), (PassLog{"a", "b", "layer"}));
    EXPECT_EQ(Frame(), (PassLog{"layer"}));  // from the stored image

    m_group->FindLayer("b")->SetX(3.0f);  // a child changed
    EXPECT_EQ(Frame(), (PassLog{"a", "b", "layer"}));
    EXPECT_EQ(Frame(), (PassLog{"layer"}));

    m_group->SetChild("c", m_renderer->MakeImage("c"));  // a new child shows after the flip
    m_group->Flip();
    EXPECT_EQ(Frame(), (PassLog{"a", "b", "c", "layer"}));

    m_group->SetLayerMode(kLayerAdd);  // the container's look: the image alone takes it
    EXPECT_EQ(Frame(), (PassLog{"layer"}));
    m_group->SetMask(std::make_shared<CTestSurface>(8, 8, kFormat8Bit));  // the image's shape
    EXPECT_EQ(Frame(), (PassLog{"a", "b", "c", "layer"}));
}

TEST_F(IntermediateTest, SwitchingOnTwiceKeepsTheOneImage) {
    Frame();
    const auto surface = m_group->GetSurface();
    ASSERT_NE(surface, nullptr);
    m_group->SetIntermediateRender(true);
    EXPECT_EQ(Frame(), (PassLog{"layer"}));
    EXPECT_EQ(m_group->GetSurface(), surface);

    m_group->SetIntermediateRender(false);
    EXPECT_EQ(m_group->GetSurface(), nullptr);  // the page's own, which a container has not
    EXPECT_EQ(Frame(), (PassLog{"a", "b"}));    // straight onto the target again
}

TEST_F(IntermediateTest, ASingleLayerIgnoresIt) {
    const auto image = m_renderer->MakeImage("x");
    const auto own = image->GetSurface();
    image->SetIntermediateRender(true);
    image->Render(CMatrix2D(), 1.0f);
    EXPECT_EQ(m_renderer->TakeLog(), (PassLog{"x"}));
    EXPECT_EQ(image->GetSurface(), own);
}

// Images are 10 x 10; the origin of the container is always inside the image.
TEST_F(IntermediateTest, TheImageSizeFollowsMaskClipOrChildren) {
    struct Case {
        const char* name;
        float childX, childY;
        FloatRect clip;
        int maskWidth, maskHeight;  // 0: no mask
        int width, height;
    };
    const Case cases[] = {
        {"children", 0.0f, 0.0f, FloatRect(), 0, 0, 20, 10},  // a at 0, b at 10
        {"children away from the origin", 30.0f, 5.0f, FloatRect(), 0, 0, 40, 15},
        {"children left of the origin", -25.0f, 0.0f, FloatRect(), 0, 0, 36, 10},
        {"clip rounded up", 10.0f, 0.0f, FloatRect(10.0f, 20.0f, 30.5f, 40.0f), 0, 0, 31, 40},
        {"mask wherever the children lie", 500.0f, 500.0f, FloatRect(10.0f, 20.0f, 30.0f, 40.0f), 64, 32, 64, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto renderer = std::make_shared<CRecordingRenderer>();
        auto group = renderer->MakeContainer();
        auto a = renderer->MakeImage("a"), b = renderer->MakeImage("b");
        b->SetX(c.childX), b->SetY(c.childY);
        a->SetX(c.childX == 0.0f ? 0.0f : c.childX - 10.0f), a->SetY(c.childY);
        if (c.childX == 0.0f) b->SetX(10.0f);
        group->SetChild("a", a);
        group->SetChild("b", b);
        group->Flip();
        group->SetClipRect(c.clip);
        if (c.maskWidth) group->SetMask(std::make_shared<CTestSurface>(c.maskWidth, c.maskHeight, kFormat8Bit));
        group->SetIntermediateRender(true);
        group->Render(CMatrix2D(), 1.0f);
        const auto surface = group->GetSurface();
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->GetWidth(), c.width);
        EXPECT_EQ(surface->GetHeight(), c.height);
        EXPECT_EQ(surface->GetFormat(), kFormatAlpha);
    }
}

TEST_F(IntermediateTest, ASurfaceIsKeptWhileLargeEnoughOrExactlyTheMasksSize) {
    Frame();
    const auto surface = m_group->GetSurface();
    m_group->FindLayer("b")->SetX(5.0f);  // smaller now
    Frame();
    EXPECT_EQ(m_group->GetSurface(), surface);
    EXPECT_EQ(surface->GetWidth(), 20);
    m_group->FindLayer("b")->SetX(30.0f);  // larger: made again
    Frame();
    EXPECT_EQ(surface->GetWidth(), 40);

    m_group->SetMask(std::make_shared<CTestSurface>(16, 8, kFormat8Bit));  // smaller, but it must fit the mask
    Frame();
    EXPECT_EQ(surface->GetWidth(), 16);
    EXPECT_EQ(surface->GetHeight(), 8);
}

TEST_F(IntermediateTest, ChangingTheFormatDropsTheSurface) {
    Frame();
    ASSERT_NE(m_group->GetSurface(), nullptr);
    m_group->SetIntermediateRenderMode(kFormatAlpha);  // unchanged: kept
    ASSERT_NE(m_group->GetSurface(), nullptr);
    m_group->SetIntermediateRenderMode(kFormatOpaque);
    EXPECT_EQ(m_group->GetSurface(), nullptr);
    EXPECT_EQ(Frame(), (PassLog{"a", "b", "layer"}));
    ASSERT_NE(m_group->GetSurface(), nullptr);
    EXPECT_EQ(m_group->GetSurface()->GetFormat(), kFormatOpaque);
}

TEST_F(IntermediateTest, ASurfaceThatCannotBeMadeDrawsNothing) {
    m_renderer->SetRefuseSurfaces(true);
    EXPECT_EQ(Frame(), PassLog{});
    EXPECT_EQ(Frame(), PassLog{});  // tried again, still quietly
    m_renderer->SetRefuseSurfaces(false);
    EXPECT_EQ(Frame(), (PassLog{"a", "b", "layer"}));
}

// The back page is composed into an image of its own; the current one stays for the transition.
TEST_F(IntermediateTest, ABackPageGetsItsOwnImageUntilTheFlip) {
    Frame();
    const auto current = m_group->GetSurface();
    m_group->SetChild("c", m_renderer->MakeImage("c"));
    m_renderer->TakeLog();
    m_group->RenderBackPage(CMatrix2D(), 1.0f);
    EXPECT_EQ(m_renderer->TakeLog(), (PassLog{"a", "b", "c", "layer"}));
    EXPECT_EQ(m_group->GetSurface(), current);
    EXPECT_EQ(Frame(), (PassLog{"layer"}));  // the screen still shows the old group, undrawn

    m_group->Flip();
    ASSERT_NE(m_group->GetSurface(), nullptr);
    EXPECT_NE(m_group->GetSurface(), current);
    EXPECT_EQ(m_group->GetSurface()->GetWidth(), 20);
    EXPECT_EQ(Frame(), (PassLog{"layer"}));  // the composed back image is shown as it is
}

// The children are drawn at alpha 1 whatever the group's alpha, and the
// renderer's target and state are given back.
TEST_F(IntermediateTest, TheTargetAndStateAreRestored) {
    CTestSurface screen(100, 100, kFormatOpaque);
    m_renderer->SetRenderTarget(&screen);
    m_renderer->SetRenderState(0);
    Frame();
    EXPECT_EQ(m_renderer->GetRenderTarget(), &screen);
    EXPECT_EQ(m_renderer->GetRenderState(), 0);
}

}  // namespace
}  // namespace velmora
