// "anime": animations built frame by frame, their errors and their record.
#include "display/animation_layer.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "layer_tag_fixture.h"

namespace velmora::test {
namespace {

constexpr char kNoAnimation[] = "指定されたアニメーションが見つかりません。";
constexpr char kBadMode[] = "modeパラメータが不正です。";

class AnimationTagTest : public LayerTagTest {
protected:
    std::shared_ptr<CAnimationLayer> Animation(const std::string& id) {
        const auto node = Node(id);
        return node ? std::dynamic_pointer_cast<CAnimationLayer>(node->GetBackPage()) : nullptr;
    }
    // The frames' start times, "end" for the loop point.
    std::string Frames(const std::string& id) {
        std::string text;
        for (const auto& [time, frame] : Animation(id)->GetFrames())
            text += std::to_string(time) + (frame ? " " : "end ");
        return text;
    }
    int UseCount(const std::string& picture) {
        CSurfaceManager& surfaces = *Stage().GetSurfaceManager();
        const auto found = surfaces.GetLiveSurfaces().find(picture);
        return found == surfaces.GetLiveSurfaces().end() ? 0 : surfaces.GetUseCount(found->second.get());
    }
};

TEST_F(AnimationTagTest, FramesFollowEachOtherAndLoopAtTheEnd) {
    EXPECT_EQ(Run("anime", {{"mode", "init"}, {"id", "walk"}, {"file", "red.png"}}), "");
    EXPECT_EQ(Run("anime", {{"mode", "add"}, {"id", "walk"}, {"file", "blue.png"}, {"time", "100"}, {"left", "7"}}),
              "");
    EXPECT_EQ(Run("anime", {{"mode", "add"}, {"id", "walk"}, {"file", "red.png"}, {"time", "200"}}), "");
    EXPECT_EQ(Run("anime", {{"mode", "end"}, {"id", "walk"}, {"time", "300"}}), "");
    EXPECT_EQ(Frames("walk"), "0 100 200 300end ");
    const auto& frames = Animation("walk")->GetFrames();
    EXPECT_FLOAT_EQ(frames.at(100)->GetX(), 7.0f);  // each frame has its own place
    EXPECT_FLOAT_EQ(frames.at(100)->GetAnchorX(), 1.0f);
    EXPECT_FLOAT_EQ(frames.at(0)->GetAnchorX(), 2.0f);

    const auto animation = Animation("walk");
    animation->TickAt(5000);
    animation->TickAt(5150);
    EXPECT_EQ(animation->GetCurrentFrameTime(), 100u);
    animation->TickAt(5310);  // past the end mark: from the first frame again
    EXPECT_EQ(animation->GetCurrentFrameTime(), 0u);

    EXPECT_EQ(Recorded("walk"),
              "[anime file=\"red.png\" id=\"walk\" mode=\"init\"]"
              "[anime file=\"blue.png\" id=\"walk\" left=\"7\" mode=\"add\" time=\"100\"]"
              "[anime file=\"red.png\" id=\"walk\" mode=\"add\" time=\"200\"]"
              "[anime id=\"walk\" mode=\"end\" time=\"300\"]");
    ReplayIntoNewEngine();
    EXPECT_EQ(Frames("walk"), "0 100 200 300end ");

    // "init" again starts the animation and its record anew.
    EXPECT_EQ(Run("anime", {{"mode", "init"}, {"id", "walk"}, {"file", "blue.png"}, {"loop", "2"}}), "");
    EXPECT_EQ(Frames("walk"), "0 ");
    EXPECT_EQ(Recorded("walk"), "[anime file=\"blue.png\" id=\"walk\" loop=\"2\" mode=\"init\"]");
}

TEST_F(AnimationTagTest, ErrorsChangeNothingAndGiveThePicturesBack) {
    ASSERT_EQ(Run("lyc", {{"id", "still"}, {"file", "blue.png"}}), "");
    ASSERT_EQ(Run("anime", {{"mode", "init"}, {"id", "walk"}, {"file", "red.png"}}), "");
    const std::string record = Recorded("walk");
    const struct {
        Attributes attributes;
        const char* message;
    } kCases[] = {
        {{{"mode", "add"}, {"id", "still"}, {"file", "red.png"}, {"time", "100"}}, kNoAnimation},
        {{{"mode", "end"}, {"id", "nothing"}, {"time", "100"}}, kNoAnimation},
        {{{"mode", "add"}, {"id", "walk"}, {"file", "none.png"}, {"time", "100"}}, kNoPicture},
        {{{"mode", "add"}, {"id", "walk"}, {"file", "blue.png"}, {"mask", "none.png"}, {"time", "100"}}, kNoPicture},
        {{{"mode", "INIT"}, {"id", "walk"}, {"file", "red.png"}}, kBadMode},
        {{{"id", "walk"}, {"file", "red.png"}}, kBadMode},
    };
    for (const auto& c : kCases) {
        EXPECT_TRUE(Has(Run("anime", c.attributes), c.message));
        EXPECT_EQ(Frames("walk"), "0 ");
        EXPECT_EQ(Recorded("walk"), record);
        EXPECT_EQ(UseCount("red.png"), 1);  // the first frame's only
        EXPECT_EQ(UseCount("blue.png"), 1);  // the layer "still"
    }
    // A frame at time 0 is not taken: the first frame stays, and the picture goes back.
    EXPECT_EQ(Run("anime", {{"mode", "add"}, {"id", "walk"}, {"file", "blue.png"}, {"time", "0"}}), "");
    EXPECT_EQ(Frames("walk"), "0 ");
    EXPECT_EQ(UseCount("blue.png"), 1);
    EXPECT_EQ(Run("animedel", {{"id", "walk"}}), "");
    EXPECT_EQ(UseCount("red.png"), 0);
}

TEST_F(AnimationTagTest, DuringADebugSkipOnlyInitWorksButEveryModeIsRecorded) {
    Engine().SetDebugSkipTarget(9);
    EXPECT_EQ(Run("anime", {{"mode", "init"}, {"id", "walk"}, {"file", "red.png"}}), "");
    EXPECT_EQ(Run("anime", {{"mode", "add"}, {"id", "walk"}, {"file", "blue.png"}, {"time", "100"}}), "");
    Engine().SetDebugSkipTarget(0);
    ASSERT_NE(Node("walk"), nullptr);
    EXPECT_EQ(Animation("walk"), nullptr);  // an empty layer
    EXPECT_TRUE(Stage().GetSurfaceManager()->GetLiveSurfaces().empty());
    EXPECT_EQ(Recorded("walk"),
              "[anime file=\"red.png\" id=\"walk\" mode=\"init\"]"
              "[anime file=\"blue.png\" id=\"walk\" mode=\"add\" time=\"100\"]");
}

}  // namespace
}  // namespace velmora::test
