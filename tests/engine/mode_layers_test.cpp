// What the modes show on the stage: layers fading with the message window,
// the auto-mode indicator and the avoid screen.
#include "display/tween_registry.h"
#include "engine_fixture.h"
#include "display/graphics_renderer.h"
#include "stage/stage.h"
#include "graphics/velmora_layer.h"

namespace velmora::test {
namespace {

class ModeLayerTest : public EngineTest {
protected:
    void SetUp() override { ASSERT_TRUE(Boot("[m1]\n")); }
    // A single layer under the stage's root, shown by the next flip.
    std::shared_ptr<CVelmoraLayer> AddLayer(const std::string& name) {
        CStage& stage = Engine().GetStage();
        auto layer = std::make_shared<CVelmoraLayer>(stage.GetRenderer(), stage.GetSurfaceManager(),
                                                     stage.GetRenderer()->CreateLayer());
        stage.GetRootLayer()->SetChild(name, layer);
        stage.GetRootLayer()->Flip();
        return layer;
    }
};

TEST_F(ModeLayerTest, LayersFadeInToTheirPropertyAlphaAndOutToNothing) {
    const auto layer = AddLayer("frame");
    layer->SetPropertyAlpha(0.5f);
    layer->SetVisible(false);
    Engine().ShowLayerByName("frame");
    EXPECT_TRUE(layer->GetVisible());
    UpdateTweens(1000);  // the tween starts
    EXPECT_FLOAT_EQ(layer->GetAlpha(), 0.0f);
    UpdateTweens(1500);
    EXPECT_NEAR(layer->GetAlpha(), 0.25f, 0.01f);

    // Hiding finishes the running fade first, then fades from there.
    Engine().HideLayerByName("frame");
    EXPECT_FLOAT_EQ(layer->GetAlpha(), 0.5f);
    UpdateTweens(1600);
    UpdateTweens(2600);
    EXPECT_FLOAT_EQ(layer->GetAlpha(), 0.0f);
    EXPECT_TRUE(layer->GetVisible());  // stays visible at alpha 0

    Engine().ShowLayerByName("missing");  // nothing to fade, nothing fails
    Engine().HideLayerByName("missing");
}

TEST_F(ModeLayerTest, AutoModeIndicatorShowsWhileAutoModeIsOn) {
    const auto shown = AddLayer("auto");
    shown->SetVisible(false);
    Engine().GetAutoModeIcons()[""].m_layer = "auto";
    Engine().GetAutoModeIcons()[""].m_enabled = true;
    Engine().SetAutoMode(true, true);
    EXPECT_TRUE(shown->GetVisible());
    Engine().SetAutoMode(false, false);
    EXPECT_FALSE(shown->GetVisible());

    // A disabled indicator is not shown, yet it is hidden when auto mode ends.
    Engine().GetAutoModeIcons()[""].m_enabled = false;
    Engine().SetAutoMode(true, true);
    EXPECT_FALSE(shown->GetVisible());
    shown->SetVisible(true);
    Engine().SetAutoMode(false, false);
    EXPECT_FALSE(shown->GetVisible());
}

TEST_F(ModeLayerTest, AvoidScreenCoversTheStageAndLetsItGoAgain) {
    Engine().SetAvoidSettings("", 0);
    Engine().SetAvoid(true);
    ASSERT_NE(Engine().GetStage().GetAvoidLayer(), nullptr);
    Engine().SetAvoid(false);
    EXPECT_EQ(Engine().GetStage().GetAvoidLayer(), nullptr);
}

}  // namespace
}  // namespace velmora::test
