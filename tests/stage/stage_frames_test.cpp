// The render pass's redraw policy: power saving, transitions, the clear of
// every drawn frame, and frames left undrawn because they would show nothing new.
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "display/animation_layer.h"
#include "scoped_environment.h"
#include "stage/stage_fixture.h"
#include "platform/charset.h"
#include "text/font_renderer.h"
#include "text/glyph_cache.h"
#include "text/text_link.h"

namespace velmora {
namespace {

// Frames drawn (presented) and cleared by n more frames.
struct Counts {
    int presents, clears;
};

class StageFramesTest : public StageTest {
protected:
    Counts Frames(int n) {
        const Counts before{m_renderer->m_presents, m_renderer->m_clears};
        for (int i = 0; i < n; ++i) Frame();
        return {m_renderer->m_presents - before.presents, m_renderer->m_clears - before.clears};
    }
    void AddBackground(CStage& stage) {
        stage.GetRootLayer()->SetChild("bg", ImageOf(Filled(8, 8, kFormatOpaque, 0xFF0000FFu)));
        stage.GetRootLayer()->Flip();
    }
    std::vector<uint32_t> Screen() {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < m_renderer->GetHeight(); ++y)
            for (int x = 0; x < m_renderer->GetWidth(); ++x) pixels.push_back(ScreenPixel(x, y));
        return pixels;
    }
    // A frame whose change comes after the update pass, as the frame's
    // script steps make theirs. The number of presents.
    int FrameChangedAfterUpdate(const std::function<void()>& afterUpdate) {
        const int presents = m_renderer->m_presents;
        m_stage->Update();
        afterUpdate();
        m_stage->Render();
        return m_renderer->m_presents - presents;
    }
    std::shared_ptr<ILayer> Layer(const std::shared_ptr<ISurface>& surface) {
        std::shared_ptr<ILayer> layer = m_renderer->CreateLayer();
        layer->SetSurface(surface);
        return layer;
    }
};

TEST_F(StageFramesTest, PowerSavingDrawsOnlyAfterAChange) {
    CStage& stage = MakeStage(8, 8, 8, 8, false, 1);
    AddBackground(stage);
    EXPECT_EQ(Frames(1).presents, 1);   // the new scene's changes
    EXPECT_EQ(Frames(10).presents, 0);  // a still scene draws nothing
    stage.Invalidate();                 // a flip draws exactly one frame
    EXPECT_EQ(stage.GetPowerSaving(), CStage::kDrawOnce);
    EXPECT_EQ(Frames(10).presents, 1);
    EXPECT_EQ(stage.GetPowerSaving(), CStage::kDrawWhenChanged);
    stage.GetRootLayer()->FindLayer("bg")->SetAlpha(0.5f);  // on both pages
    EXPECT_EQ(Frames(10).presents, 1);
    // A move leaves no bit for the test once the update pass has seen it; it is still drawn once.
    stage.GetRootLayer()->FindLayer("bg")->SetX(2.0f);
    EXPECT_EQ(Frames(10).presents, 1);
}

// Other values draw every frame that changes, and no frame that would show
// the picture the window already shows; 3 turns into 2 at a flip, 0 stays.
TEST_F(StageFramesTest, OtherPowerSavingValuesDrawEveryChangedFrameUntilAFlip) {
    for (const int value : {3, 0}) {
        SCOPED_TRACE(value);
        CStage& stage = MakeStage(8, 8, 8, 8, false, value);
        AddBackground(stage);
        EXPECT_EQ(Frames(5).presents, 1);
        int moved = 0;
        for (int i = 0; i < 5; ++i) {
            stage.GetRootLayer()->FindLayer("bg")->SetX(static_cast<float>(i + 1));
            moved += Frames(1).presents;
        }
        EXPECT_EQ(moved, 5);
        stage.Invalidate();
        EXPECT_EQ(stage.GetPowerSaving(), value == 3 ? CStage::kDrawOnce : 0);
        EXPECT_EQ(Frames(5).presents, 1) << "a flip draws once";
        EXPECT_EQ(stage.GetPowerSaving(), value == 3 ? CStage::kDrawWhenChanged : 0);
        stage.RequestRedraw();  // the window lost its picture
        EXPECT_EQ(Frames(5).presents, 1);
    }
}

// Every drawn frame starts from a cleared target, so what it shows is the
// scene's alone: a layer moved and then deleted over a translucent
// background leaves no trace, and a frame drawn at rest shows what the
// frames left undrawn show (the checking mode finds no difference).
TEST_F(StageFramesTest, EveryDrawnFrameShowsTheSceneAloneOverAClearedTarget) {
    const ScopedEnvironment checking("VELMORA_CHECK_SKIPPED_FRAMES", "1");
    for (const bool withBackground : {true, false}) {
        SCOPED_TRACE(withBackground ? "a translucent background" : "no background");
        CStage& stage = MakeStage(8, 8, 8, 8);
        int reports = 0;
        stage.SetSkippedFrameReport([&] { ++reports; });
        const auto root = stage.GetRootLayer();
        if (withBackground) {
            root->SetChild("bg", ImageOf(Filled(8, 8, kFormatOpaque, 0xFF204060u)));
            root->FindLayer("bg")->SetAlpha(100.0f / 255.0f);
        }
        root->SetChild("fg", ImageOf(Filled(2, 2, kFormatOpaque, 0xFFFFFFFFu)));
        root->Flip();
        const uint32_t empty = ScreenPixel(7, 7);
        Frames(3);
        const uint32_t around = ScreenPixel(7, 7);
        EXPECT_EQ(ScreenPixel(0, 0), 0xFFFFFFu);
        root->FindLayer("fg")->SetX(4.0f);
        root->Flip();
        EXPECT_EQ(Frames(3).presents, 1);
        EXPECT_EQ(ScreenPixel(0, 0), around) << "the old place shows what surrounds it";
        root->SetChild("fg", nullptr);
        root->Flip();
        EXPECT_EQ(Frames(3).presents, 1);
        EXPECT_EQ(ScreenPixel(4, 0), around);
        stage.RequestRedraw();
        const Counts again = Frames(1);
        EXPECT_EQ(again.clears, 1);
        EXPECT_EQ(ScreenPixel(4, 0), around) << "drawn again, the picture stays";
        EXPECT_EQ(ScreenPixel(7, 7), around);
        if (!withBackground) {
            EXPECT_EQ(around, empty);
        }
        EXPECT_EQ(reports, 0);
    }
}

TEST_F(StageFramesTest, PowerSavingDrawsEveryTransitionFrame) {
    CStage& stage = MakeStage(8, 8, 8, 8, false, 1);
    AddBackground(stage);
    Frames(1);
    stage.SetTransitionMode(CStage::kCrossFade);
    stage.GetRootLayer()->FindLayer("bg")->SetX(2.0f);
    const Counts during = Frames(3);
    EXPECT_EQ(during.presents, 3);  // power saving never skips a transition frame
    stage.Invalidate();
    EXPECT_EQ(stage.GetTransitionMode(), CStage::kNoTransition);
    EXPECT_EQ(Frames(3).presents, 1);
}

TEST_F(StageFramesTest, OverlaysAreDrawnOverTheBarsInWindowPixelsAndHiddenOnesCostNothing) {
    CStage& stage = MakeStage(16, 8, 8, 8, false, 1);  // a bar of 4 on each side
    AddBackground(stage);
    std::shared_ptr<ILayer> overlay = m_renderer->CreateLayer();
    overlay->SetSurface(Filled(2, 2, kFormatAlpha, 0xFF00FF00u));
    overlay->SetX(1.0f);  // inside the left bar: no scale, no margin
    stage.AddOverlay(this, overlay);
    EXPECT_EQ(Frames(1).presents, 1);
    EXPECT_TRUE(Near(ScreenPixel(1, 0), 0x00FF00));
    EXPECT_TRUE(Near(ScreenPixel(0, 0), 0x000000));
    EXPECT_EQ(Frames(5).presents, 0);
    overlay->SetVisible(false);
    EXPECT_EQ(Frames(5).presents, 1) << "hiding is drawn once";
    overlay->AddChangeFlags(kChangeContent);
    EXPECT_EQ(Frames(5).presents, 0) << "a hidden overlay's change shows nothing";
    overlay->SetVisible(true);
    EXPECT_EQ(Frames(5).presents, 1);
    stage.RemoveOverlay(this);
    EXPECT_EQ(Frames(5).presents, 1) << "the frame after its removal is drawn without it";
    EXPECT_TRUE(Near(ScreenPixel(1, 0), 0x000000));
}

// Each change is drawn in the frame that makes it, and the frames after it
// that are left undrawn would have shown the same picture (the checking mode
// draws each of them and reports any difference); a still scene is never
// drawn again. The scene covers the screen, as a game's does.
TEST_F(StageFramesTest, FramesLeftUndrawnWouldHaveShownTheSamePicture) {
    const ScopedEnvironment checking("VELMORA_CHECK_SKIPPED_FRAMES", "1");
    const auto textLayer = [this] { return m_stage->GetCurrentTextLayer(); };
    const auto printed = [&](CStage& s) {
        s.CreateTextLayerSet("", -1);
        CTextLayer::CProperty& box = textLayer()->GetProperty();
        box.width = box.height = 64.0f;
        EXPECT_EQ(textLayer()->Print(platform::Utf16ToShiftJis(u"テ").c_str()), 1);
    };
    // A glyph holder as the engine makes one: a container whose child shows the glyph.
    const auto holderOf = [this](std::shared_ptr<ILayer> glyph) {
        auto holder = std::make_shared<CVelmoraLayer>(m_renderer, m_stage->GetSurfaceManager());
        holder->SetChild("", std::make_shared<CVelmoraLayer>(m_renderer, m_stage->GetSurfaceManager(), glyph));
        holder->Flip();
        return holder;
    };
    const struct {
        const char* name;
        std::function<void(CStage&)> setUp;   // before the first frames
        std::function<void(CStage&)> change;  // after the update pass
    } kCases[] = {
        {"a move", nullptr, [](CStage& s) { s.GetRootLayer()->FindLayer("fg")->SetX(3.0f); }},
        {"a hidden layer", nullptr, [](CStage& s) { s.GetRootLayer()->FindLayer("fg")->SetVisible(false); }},
        {"an alpha", nullptr, [](CStage& s) { s.GetRootLayer()->FindLayer("fg")->SetAlpha(0.5f); }},
        // The back page is prepared without the layer: only the current page has it.
        {"a move on the current page only", nullptr,
         [](CStage& s) {
             s.GetRootLayer()->SetChild("fg", nullptr);
             s.GetRootLayer()->GetChildren().at("fg")->SetX(5.0f);
         }},
        {"a flip", nullptr,
         [](CStage& s) {
             s.GetRootLayer()->SetChild("fg", nullptr);
             s.Invalidate();
         }},
        // As a click wait's homing glyph leaves the root: the root flips outside the stage.
        {"a flip of the root by itself", nullptr,
         [](CStage& s) {
             s.GetRootLayer()->SetChild("fg", nullptr);
             s.GetRootLayer()->Flip();
         }},
        {"a layer shown after changes while hidden",
         [](CStage& s) { s.GetRootLayer()->FindLayer("fg")->SetVisible(false); },
         [](CStage& s) {
             const auto fg = s.GetRootLayer()->FindLayer("fg");
             fg->SetX(20.0f);
             fg->SetVisible(true);
         }},
        {"the avoid layer", nullptr,
         [this](CStage& s) {
             std::shared_ptr<ILayer> avoid = m_renderer->CreateLayer();
             avoid->SetSurface(Filled(4, 4, kFormatOpaque, 0xFFFFFFFFu));
             s.SetAvoidLayer(avoid);
         }},
        {"text printed into a free message layer", nullptr, printed},
        {"a widget taken away",
         [this](CStage& s) {
             std::shared_ptr<ILayer> widget = m_renderer->CreateLayer();
             widget->SetSurface(Filled(8, 8, kFormatOpaque, 0xFFFFFF00u));
             s.GetWidgets()["knob"] = widget;
         },
         [](CStage& s) { s.GetWidgets().erase("knob"); }},
        {"a glyph attached after the text", printed,
         [&](CStage&) { textLayer()->AttachGlyph(holderOf(Layer(Filled(4, 4, kFormatOpaque, 0xFFFFFFFFu)))); }},
        // Its second picture is due 200 ms after the first frame that shows it.
        {"an attached glyph's next picture",
         [&](CStage& s) {
             printed(s);
             auto glyph = std::make_shared<CAnimationLayer>();
             glyph->SetFirstFrame(Layer(Filled(4, 4, kFormatOpaque, 0xFFFFFFFFu)));
             glyph->AddFrame(Layer(Filled(4, 4, kFormatOpaque, 0xFFFF00FFu)), 200);
             textLayer()->AttachGlyph(holderOf(glyph));
         },
         [](CStage&) { std::this_thread::sleep_for(std::chrono::milliseconds(250)); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CStage& stage = MakeStage(64, 64, 64, 64);
        int reports = 0;
        stage.SetSkippedFrameReport([&] { ++reports; });
        stage.GetRootLayer()->SetChild("bg", ImageOf(Filled(64, 64, kFormatOpaque, 0xFF0000FFu)));
        stage.GetRootLayer()->SetChild("fg", ImageOf(Filled(4, 4, kFormatOpaque, 0xFF00FF00u)));
        stage.GetRootLayer()->Flip();
        if (c.setUp) c.setUp(stage);
        EXPECT_EQ(Frames(2).presents, 1);
        const std::vector<uint32_t> before = Screen();
        EXPECT_EQ(FrameChangedAfterUpdate([&] { c.change(stage); }), 1) << "the change is drawn at once";
        EXPECT_NE(Screen(), before);
        EXPECT_LE(Frames(5).presents, 1) << "a still scene is not drawn again";
        EXPECT_EQ(reports, 0);
    }
    CGlyphCache::GetMap().clear();
    CFontRenderer::s_atlases.clear();
}

// A change that reaches the screen by no road the stage can see (pixels
// written in place) is found by the checking mode once, at the first frame
// that leaves it undrawn. The mode only looks: the window keeps its picture
// and the stage presents what it would without the mode.
TEST_F(StageFramesTest, TheCheckingModeReportsAFrameLeftUndrawnThatWouldHaveShownSomethingNew) {
    for (const char* value : {"1", "0"}) {
        SCOPED_TRACE(value);
        const ScopedEnvironment environment("VELMORA_CHECK_SKIPPED_FRAMES", value);
        CStage& stage = MakeStage(8, 8, 8, 8);
        int reports = 0;
        stage.SetSkippedFrameReport([&] { ++reports; });
        const std::shared_ptr<CSurface> picture = Filled(8, 8, kFormatOpaque, 0xFF0000FFu);
        stage.GetRootLayer()->SetChild("bg", ImageOf(picture));
        stage.GetRootLayer()->Flip();
        EXPECT_EQ(Frames(3).presents, 1);
        picture->Fill(0xFFFF0000u);
        const bool checking = value[0] == '1';
        EXPECT_EQ(Frames(3).presents, 0);
        EXPECT_EQ(reports, checking ? 1 : 0);
        EXPECT_TRUE(Near(ScreenPixel(0, 0), 0x0000FFu));
        stage.RequestRedraw();
        EXPECT_EQ(Frames(3).presents, 1);
        EXPECT_TRUE(Near(ScreenPixel(0, 0), 0xFF0000u));
        EXPECT_EQ(reports, checking ? 1 : 0) << "the drawn frame shows what the mode saw";
    }
}

// The mode draws each layer from a copy made afresh: a scaled picture whose
// kept copy no longer shows what the picture holds is found as well, and the
// kept copy stays, so that the window's frames are those of a game without the mode.
TEST_F(StageFramesTest, TheCheckingModeDrawsFromCopiesMadeAfresh) {
    const ScopedEnvironment checking("VELMORA_CHECK_SKIPPED_FRAMES", "1");
    CStage& stage = MakeStage(8, 8, 8, 8);
    int reports = 0;
    stage.SetSkippedFrameReport([&] { ++reports; });
    const std::shared_ptr<CSurface> picture = Filled(4, 4, kFormatOpaque, 0xFF0000FFu);
    stage.GetRootLayer()->SetChild("bg", ImageOf(picture));
    stage.GetRootLayer()->FindLayer("bg")->SetScaleX(2.0f);
    stage.GetRootLayer()->FindLayer("bg")->SetScaleY(2.0f);
    stage.GetRootLayer()->Flip();
    EXPECT_EQ(Frames(3).presents, 1);
    EXPECT_EQ(reports, 0) << "a copy kept as it should be is what a new one shows";
    picture->Fill(0xFFFF0000u);  // the kept copy still shows blue
    EXPECT_EQ(Frames(3).presents, 0);
    EXPECT_EQ(reports, 1);
    stage.RequestRedraw();
    EXPECT_EQ(Frames(1).presents, 1);
    EXPECT_TRUE(Near(ScreenPixel(7, 7), 0x0000FFu)) << "the frame is drawn from the kept copy, as without the mode";
}

// Changes that the screen cannot show cost no frame: those of a hidden layer
// (a menu), of what a hidden or transparent container holds, and of a back
// page not yet flipped. They are drawn once they can be seen.
TEST_F(StageFramesTest, HiddenAndBackPageChangesCostNothingUntilShownOrFlipped) {
    CStage& stage = MakeStage(16, 16, 16, 16);
    stage.GetRootLayer()->SetChild("bg", ImageOf(Filled(16, 16, kFormatOpaque, 0xFF0000FFu)));
    stage.GetRootLayer()->SetChild("menu.item", ImageOf(Filled(4, 4, kFormatOpaque, 0xFF00FF00u)));
    stage.GetRootLayer()->SetChild("fg", ImageOf(Filled(4, 4, kFormatOpaque, 0xFFFFFFFFu)));
    stage.GetRootLayer()->Flip();
    const auto root = stage.GetRootLayer();
    root->FindLayer("menu")->SetVisible(false);
    EXPECT_EQ(Frames(2).presents, 1);
    const struct {
        const char* name;
        std::function<void()> change;
    } kUnseen[] = {
        {"a hidden container's child", [&] { root->FindLayer("menu.item")->AddChangeFlags(kChangeContent); }},
        {"a hidden layer", [&] { root->FindLayer("menu")->AddChangeFlags(kChangeContent); }},
        {"a transparent layer's content", [&] {
             root->FindLayer("fg")->SetAlpha(0.0f);
             Frames(1);
             root->FindLayer("fg")->AddChangeFlags(kChangeContent);
         }},
        {"a back page", [&] { root->FindLayer("bg")->PrepareBackPage()->SetX(4.0f); }},
        {"a child on the back page only", [&] { root->SetChild("new", ImageOf(Filled(2, 2, kFormatOpaque, 0xFF808080u))); }},
    };
    for (const auto& c : kUnseen) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(Frames(5).presents, 0);
    }
    stage.Invalidate();  // the back page, its new child and all
    EXPECT_EQ(Frames(5).presents, 1);
    EXPECT_TRUE(Near(ScreenPixel(0, 0), 0x808080u)) << "the new child is shown";
    root->FindLayer("menu")->SetVisible(true);
    EXPECT_EQ(Frames(5).presents, 1);
    EXPECT_TRUE(Near(ScreenPixel(2, 2), 0x00FF00u)) << "the menu is shown";
}

}  // namespace
}  // namespace velmora
