// The engine's stage: built with the engine, reached by the main window's
// calls, and given a new scene by every boot.
#include "engine_fixture.h"
#include "stage/stage.h"
#include "graphics/velmora_layer.h"

namespace velmora::test {
namespace {

TEST_F(EngineTest, MainWindowCallsReachTheStage) {
    CDynamicVariables::GetInstance()->SetInt("ini.PowerSaving", 1);
    CStage& stage = Engine().GetStage();
    EXPECT_EQ(Engine().GetPowerSaving(), 1);
    Engine().SetPowerSaving(2);
    EXPECT_EQ(stage.GetPowerSaving(), 2);
    Engine().RenderStage();  // draws once, then waits for changes
    EXPECT_EQ(Engine().GetPowerSaving(), 1);
    EXPECT_TRUE(Engine().IsSoftwareRenderer());  // no window here: a renderer without a back buffer
    EXPECT_FALSE(Engine().HasMovie());
}

TEST_F(EngineTest, BootGivesTheStageANewSceneWithTheTwoMessageLayers) {
    CStage& stage = Engine().GetStage();
    stage.CreateTextLayerSet("extra", 1);
    const std::shared_ptr<CVelmoraLayer> oldRoot = stage.GetRootLayer();
    ASSERT_TRUE(Boot("[a]\n"));
    EXPECT_NE(stage.GetRootLayer(), oldRoot);
    EXPECT_EQ(stage.GetRootLayer()->FindLayer("extra"), nullptr);
    std::vector<std::string> names;
    for (const auto& set : stage.GetTextLayerSets()) names.push_back(set.first);
    EXPECT_EQ(names, (std::vector<std::string>{"", "backlog"}));
    EXPECT_EQ(stage.GetCurrentTextLayer(), stage.GetTextLayerSets()[""].textLayer);
}

}  // namespace
}  // namespace velmora::test
