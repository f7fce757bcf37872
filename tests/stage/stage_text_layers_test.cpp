// Message-layer sets: made once, moved into and out of the root layer's tree,
// re-selected; the tweens started on them stopped with the stage; and
// layers removed from the tree by name.
#include <algorithm>

#include "display/fake_tween.h"
#include "display/tween_registry.h"
#include "stage/stage_fixture.h"
#include "text/font_renderer.h"
#include "text/freetype_font.h"
#include "text/rendered_font.h"
#include "text/system_font.h"
#include "text/text_layer.h"

namespace velmora {
namespace {

// The text layer the root layer's tree holds under the name, or null.
ILayer* AttachedLayer(CStage& stage, const std::string& name) {
    const CLayerSet::ChildMap& children = stage.GetRootLayer()->GetBackChildren();
    const auto found = children.find(name);
    return found == children.end() ? nullptr : found->second->GetBackPage().get();
}

TEST_F(StageTest, MessageLayerSetsMoveBetweenTheTreeAndTheStage) {
    CStage& stage = MakeStage(8, 8, 8, 8);
    CStage::TextLayerSets& sets = stage.GetTextLayerSets();
    ASSERT_EQ(sets.size(), 1u);  // the default message layer, free
    EXPECT_FALSE(sets[""].attached);
    EXPECT_EQ(stage.GetCurrentTextLayer(), sets[""].textLayer);

    stage.CreateTextLayerSet("message", 1);
    const std::shared_ptr<CLinkableTextLayer> first = sets["message"].textLayer;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(sets["message"].attached);
    EXPECT_EQ(stage.GetCurrentTextLayer(), first);
    EXPECT_EQ(AttachedLayer(stage, "message"), first.get());
    ASSERT_EQ(first->Print("hello"), 5);

    // Attaching again puts a full copy in its place.
    stage.CreateTextLayerSet("message", 1);
    const std::shared_ptr<CLinkableTextLayer> second = sets["message"].textLayer;
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetCharCount(), 5);
    EXPECT_EQ(AttachedLayer(stage, "message"), second.get());

    stage.CreateTextLayerSet("", 0);
    EXPECT_EQ(stage.GetCurrentTextLayer(), sets[""].textLayer);

    // Detaching leaves a copy with the stage.
    stage.CreateTextLayerSet("message", -1);
    EXPECT_FALSE(sets["message"].attached);
    EXPECT_EQ(AttachedLayer(stage, "message"), nullptr);
    const std::shared_ptr<CLinkableTextLayer> free = sets["message"].textLayer;
    EXPECT_NE(free, second);
    EXPECT_EQ(stage.GetCurrentTextLayer(), free);

    // 0 only selects.
    stage.CreateTextLayerSet("", 0);
    stage.CreateTextLayerSet("message", 0);
    EXPECT_EQ(stage.GetCurrentTextLayer(), free);
    EXPECT_FALSE(sets["message"].attached);
    EXPECT_EQ(sets.size(), 2u);
}

TEST_F(StageTest, EveryMessageLayerHasItsOwnFontsInTheirOrder) {
    CStage& stage = MakeStage(8, 8, 8, 8);
    stage.CreateTextLayerSet("message", 1);
    CStage::TextLayerSets& sets = stage.GetTextLayerSets();
    const std::shared_ptr<CFontRenderer>& fontRenderer = sets["message"].textLayer->GetFontRenderer();
    ASSERT_NE(fontRenderer, nullptr);
    EXPECT_NE(fontRenderer, sets[""].textLayer->GetFontRenderer());
    const CFontRenderer::FontList& fonts = fontRenderer->GetFonts();
    ASSERT_EQ(fonts.size(), 3u);
    EXPECT_NE(dynamic_cast<CFreeTypeFont*>(fonts[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<CRenderedFont*>(fonts[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<CSystemFont*>(fonts[2].get()), nullptr);
    // The layer's default face is installed (as a stand-in), so text shows without a font tag.
    EXPECT_FALSE(fontRenderer->SetFont(sets["message"].textLayer->GetProperty().face, 24, false, false));
    EXPECT_EQ(fontRenderer->GetFont(), fonts[2]);
}

TEST_F(StageTest, StageStopsTheTweensOfItsMessageLayers) {
    std::vector<std::string> log;
    const uint32_t id = RegisterTween(std::make_unique<test::FakeTween>(log, "reveal", 100));
    const uint32_t other = RegisterTween(std::make_unique<test::FakeTween>(log, "other", 100));
    CStage& stage = MakeStage(8, 8, 8, 8);
    stage.GetTextLayerTweens()[""] = {id};
    stage.GetTextLayerTweens()["gone"] = {other};  // no such message layer: left alone
    m_stage.reset();
    EXPECT_EQ(log, std::vector<std::string>{"reveal stop"});
    ClearGlobalTweens();
}

TEST_F(StageTest, RemovingALayerReportsEveryNameThatGoesWithIt) {
    CStage& stage = MakeStage(8, 8, 8, 8);
    const std::shared_ptr<CVelmoraLayer>& root = stage.GetRootLayer();
    root->SetChild("bg", ImageOf(Filled(2, 2, kFormatOpaque, 0)));
    root->SetChild("ui", std::make_shared<CVelmoraLayer>(m_renderer, stage.GetSurfaceManager()));
    root->SetChild("ui.a", ImageOf(Filled(2, 2, kFormatOpaque, 0)));
    root->SetChild("ui.b", ImageOf(Filled(2, 2, kFormatOpaque, 0)));
    std::vector<std::string> names{"kept"};
    stage.CollectLayerNames("nothing", &names);
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
    stage.CollectLayerNames("ui", &names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "ui", "ui.a", "ui.b"}));
    EXPECT_EQ(root->FindLayer("ui"), nullptr);
    EXPECT_NE(root->FindLayer("bg"), nullptr);
    stage.CollectLayerNames("bg", nullptr);
    EXPECT_EQ(root->FindLayer("bg"), nullptr);
}

}  // namespace
}  // namespace velmora
